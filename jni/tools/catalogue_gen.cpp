// Reads the member catalogue of the Java package and writes, from the same
// rows, the bridge's member tables (C++) and the plain value classes (Java);
// or checks `javap -s -p` output of the built package against the catalogue.
//
//   catalogue_gen generate <catalogue> <c++ out dir> <java out dir>
//   catalogue_gen check <catalogue> <javap output>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kPackage = "com/mirovex/qxsys/api/";

struct Row {
  std::string kind;  // field, method, native
  std::string name;
  std::string sig;
  bool javaOnly = false;   // "+": not part of the bridge's table
  bool inherited = false;  // declared by the superclass
  std::vector<std::string> targets;  // "= f g": constructor argument fields
};

struct Class {
  std::string name;
  std::string style;  // table, lookup, plain
  bool generated = false;
  std::string extends;
  std::vector<std::string> implements;
  std::vector<Row> rows;
};

struct Catalogue {
  std::vector<Class> classes;
  std::vector<std::string> order, lookupOrder;
  const Class *find(const std::string &name) const {
    for (const Class &c : classes)
      if (c.name == name) return &c;
    return nullptr;
  }
};

std::string Expand(const std::string &sig) {
  std::string out;
  for (char ch : sig) {
    if (ch == '@')
      out += "L" + kPackage;
    else
      out += ch;
  }
  return out;
}

bool Fail(const std::string &what) {
  std::cerr << "catalogue: " << what << "\n";
  return false;
}

bool Read(const std::string &path, Catalogue &cat) {
  std::ifstream in(path);
  if (!in) return Fail("cannot read " + path);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '#') continue;
    if (first == "order" || first == "order-lookup") {
      std::string n;
      while (words >> n) (first == "order" ? cat.order : cat.lookupOrder).push_back(n);
      continue;
    }
    if (first == "class") {
      Class c;
      std::string gen, word;
      words >> c.name >> c.style >> gen;
      if (c.style != "table" && c.style != "lookup" && c.style != "plain")
        return Fail("line " + std::to_string(number) + ": bad style");
      c.generated = gen == "gen";
      while (words >> word) {
        if (word == "extends") words >> c.extends;
        if (word == "implements" && words >> word) c.implements.push_back(word);
      }
      cat.classes.push_back(c);
      continue;
    }
    if (cat.classes.empty()) return Fail("line " + std::to_string(number) + ": row before class");
    Row r;
    r.kind = first;
    if (r.kind[0] == '+') {
      r.javaOnly = true;
      r.kind = r.kind.substr(1);
    }
    if (r.kind != "field" && r.kind != "method" && r.kind != "native")
      return Fail("line " + std::to_string(number) + ": bad kind " + r.kind);
    words >> r.name >> r.sig;
    r.sig = Expand(r.sig);
    std::string word;
    while (words >> word) {
      if (word == "inherited")
        r.inherited = true;
      else if (word != "=")
        r.targets.push_back(word);
    }
    cat.classes.back().rows.push_back(r);
  }
  return true;
}

// ---- signatures -----------------------------------------------------------

// Splits "(IJ)V" into argument types and the result type.
void SplitMethod(const std::string &sig, std::vector<std::string> &args, std::string &result) {
  size_t i = 1;
  while (i < sig.size() && sig[i] != ')') {
    size_t start = i;
    while (sig[i] == '[') ++i;
    if (sig[i] == 'L') i = sig.find(';', i);
    ++i;
    args.push_back(sig.substr(start, i - start));
  }
  result = sig.substr(i + 1);
}

std::string JavaType(const std::string &t) {
  if (t.empty()) return "void";
  switch (t[0]) {
    case 'I': return "int";
    case 'J': return "long";
    case 'Z': return "boolean";
    case 'D': return "double";
    case 'F': return "float";
    case 'B': return "byte";
    case 'C': return "char";
    case 'S': return "short";
    case 'V': return "void";
    case '[': return JavaType(t.substr(1)) + "[]";
    default: {
      std::string p = t.substr(1, t.size() - 2);
      std::replace(p.begin(), p.end(), '/', '.');
      return p;
    }
  }
}

std::string DefaultOf(const std::string &t) {
  if (t == "Z") return "false";
  if (t.size() == 1) return "0";
  return "null";
}

const std::string kTimestamp = "L" + kPackage + "Timestamp;";
const std::string kString = "Ljava/lang/String;";
const std::string kDecimal = "Ljava/math/BigDecimal;";
const std::string kDate = "Ljava/util/Date;";
const std::string kNameID = "L" + kPackage + "NameID;";
const std::string kInternalID = "L" + kPackage + "InternalID;";
const std::string kFieldID = "L" + kPackage + "FieldID;";
const std::string kServerNameID = "L" + kPackage + "ServerNameID;";

// `expr` of type `from` as type `to`, or "" when there is no conversion.
std::string Convert(const std::string &expr, const std::string &from, const std::string &to) {
  if (from == to) return expr;
  if (from == "J" && to == "I") return "(int) (" + expr + ")";
  if (from == "I" && to == "J") return "(long) (" + expr + ")";
  if (from == "J" && to == kTimestamp) return "new com.mirovex.qxsys.api.Timestamp(" + expr + ")";
  if (from == kTimestamp && to == "J") return "(" + expr + " == null ? 0 : " + expr + ".toLong())";
  if (from == kString && to == kDecimal)
    return "(" + expr + " == null ? null : new java.math.BigDecimal(" + expr + "))";
  if (from == kDecimal && to == kString) return "(" + expr + " == null ? null : " + expr + ".toPlainString())";
  if (from == kDate && to == "J") return "(" + expr + " == null ? 0 : " + expr + ".getTime() / 1000)";
  if (from == "J" && to == kDate) return "new java.util.Date(" + expr + " * 1000)";
  if (from == kString && to == "[C") return "(" + expr + " == null ? null : " + expr + ".toCharArray())";
  if (from == "[C" && to == kString) return "(" + expr + " == null ? null : new String(" + expr + "))";
  if (to == "[" + from) return "new " + JavaType(from) + "[] {" + expr + "}";
  // A field id held as an object and read or written as its number.
  if ((from == kInternalID || from == kFieldID) && to == "J") return "(" + expr + " == null ? 0 : " + expr + ".getValue())";
  if (from == "J" && (to == kInternalID || to == kFieldID)) return "new " + JavaType(to) + "(" + expr + ")";
  return "";
}

// The conversions above, and those that a constructor makes only into the
// fields that its catalogue row names: a name from its text, an id from its
// number.
std::string ConvertNamed(const std::string &expr, const std::string &from, const std::string &to) {
  std::string c = Convert(expr, from, to);
  if (!c.empty()) return c;
  if (from == kString && (to == kNameID || to == kServerNameID))
    return "(" + expr + " == null ? null : new " + JavaType(to) + "(" + expr + "))";
  return "";
}

// ---- Java ------------------------------------------------------------------

struct FieldRef {
  std::string name, sig;
};

std::vector<FieldRef> FieldsOf(const Catalogue &cat, const Class &c) {
  std::vector<FieldRef> out;
  if (!c.extends.empty())
    if (const Class *super = cat.find(c.extends)) out = FieldsOf(cat, *super);
  for (const Row &r : c.rows)
    if (r.kind == "field" && !r.inherited) out.push_back({r.name, r.sig});
  return out;
}

std::string Lower(std::string s) {
  for (char &ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

std::string Bare(const std::string &field) {
  std::string s = field;
  if (s.rfind("m_", 0) == 0) s = s.substr(2);
  while (!s.empty() && s[0] == '_') s = s.substr(1);
  return Lower(s);
}

// The field a getter or setter of `prop` with value type `type` stands for.
const FieldRef *FieldFor(const std::vector<FieldRef> &fields, const std::string &prop, const std::string &type,
                         bool isGetter) {
  std::vector<std::string> names{Lower(prop)};
  if (isGetter) names.push_back("is" + Lower(prop));
  if (prop.size() > 6 && prop.substr(prop.size() - 6) == "String") names.push_back(Lower(prop.substr(0, prop.size() - 6)));
  // getXAsString / getXAsLong / setXFromLong stand for the field x in
  // another form.
  for (const char *suffix : {"AsString", "AsLong", "AsInt", "FromLong", "FromString"}) {
    size_t n = std::char_traits<char>::length(suffix);
    if (prop.size() > n && prop.compare(prop.size() - n, n, suffix) == 0) names.push_back(Lower(prop.substr(0, prop.size() - n)));
  }
  // A text field may carry "Str" after its property's name (m_diaryStr), and
  // a field a group prefix before it (m_workflow_ifelse).
  auto named = [](const std::string &bare, const std::string &n) {
    return bare == n || (bare.size() > n.size() + 1 && bare.compare(bare.size() - n.size() - 1, n.size() + 1, "_" + n) == 0);
  };
  for (const std::string &n : names)
    for (const FieldRef &f : fields)
      if ((named(Bare(f.name), n) || (f.sig == kString && Bare(f.name) == n + "str")) &&
          !(isGetter ? Convert("x", f.sig, type) : Convert("x", type, f.sig)).empty())
        return &f;
  // The one field of that type (or the one it converts to).
  const FieldRef *only = nullptr;
  int exact = 0, convertible = 0;
  for (const FieldRef &f : fields) {
    if (f.sig == type) {
      ++exact;
      only = &f;
    }
  }
  if (exact == 1) return only;
  if (exact == 0) {
    for (const FieldRef &f : fields)
      if (!(isGetter ? Convert("x", f.sig, type) : Convert("x", type, f.sig)).empty()) {
        ++convertible;
        only = &f;
      }
    if (convertible == 1) return only;
  }
  // A value's main accessors take the first field of their type.
  if (prop == "Value" || prop == "Long")
    for (const FieldRef &f : fields)
      if (f.sig == type) return &f;
  return nullptr;
}

std::string MethodBody(const Catalogue &cat, const Class &c, const Row &r, const std::vector<std::string> &args,
                       const std::string &result) {
  std::vector<FieldRef> fields = FieldsOf(cat, c);
  std::string self = JavaType("L" + kPackage + c.name + ";");
  std::ostringstream b;
  if (r.name == "clone" && args.empty()) {
    for (const Class *up = cat.find(c.extends); up != nullptr; up = cat.find(up->extends))
      for (const Row &u : up->rows)
        if (u.name == "clone" && u.kind == "method") {
          b << "    return super.clone();\n";
          return b.str();
        }
    b << "    try {\n      return super.clone();\n    } catch (CloneNotSupportedException e) {\n"
      << "      throw new AssertionError(e);\n    }\n";
    return b.str();
  }
  if (r.name == "equals" && args.size() == 1 && result == "Z") {
    b << "    if (this == a0) return true;\n    if (a0 == null || a0.getClass() != getClass()) return false;\n";
    b << "    " << self << " o = (" << self << ") a0;\n    return true";
    for (const FieldRef &f : fields) b << "\n        && java.util.Objects.deepEquals(" << f.name << ", o." << f.name << ")";
    b << ";\n";
    return b.str();
  }
  if (r.name == "hashCode" && args.empty()) {
    b << "    return java.util.Arrays.deepHashCode(new Object[] {";
    for (size_t i = 0; i < fields.size(); ++i) b << (i ? ", " : "") << fields[i].name;
    b << "});\n";
    return b.str();
  }
  if (r.name == "toString" && args.empty()) {
    const FieldRef *f = FieldFor(fields, "Name", kString, true);
    if (f == nullptr) f = FieldFor(fields, "Value", kString, true);
    if (f != nullptr) {
      b << "    return " << f->name << ";\n";
    } else {
      b << "    return getClass().getSimpleName() + java.util.Arrays.deepToString(new Object[] {";
      for (size_t i = 0; i < fields.size(); ++i) b << (i ? ", " : "") << fields[i].name;
      b << "});\n";
    }
    return b.str();
  }
  if (r.name == "toCharArray" && args.empty()) {
    const FieldRef *f = FieldFor(fields, "Name", kString, true);
    if (f == nullptr) f = FieldFor(fields, "Value", kString, true);
    b << "    return " << (f ? f->name + " == null ? null : " + f->name + ".toCharArray()" : "null") << ";\n";
    return b.str();
  }
  auto prefixed = [&](const std::string &p) { return r.name.size() > p.size() && r.name.rfind(p, 0) == 0; };
  if (args.empty() && result != "V" && (prefixed("get") || prefixed("is") || prefixed("to"))) {
    std::string prop = r.name.substr(prefixed("is") || prefixed("to") ? 2 : 3);
    if (const FieldRef *f = FieldFor(fields, prop, result, true)) {
      b << "    return " << Convert(f->name, f->sig, result) << ";\n";
      return b.str();
    }
  }
  if (args.size() == 1 && result == "V" && prefixed("set")) {
    if (args[0] == "L" + kPackage + c.name + ";") {  // copy of another object
      b << "    if (a0 == null) return;\n";
      for (const FieldRef &f : fields) b << "    " << f.name << " = a0." << f.name << ";\n";
      return b.str();
    }
    if (const FieldRef *f = FieldFor(fields, r.name.substr(3), args[0], false)) {
      b << "    " << f->name << " = " << Convert("a0", args[0], f->sig) << ";\n";
      return b.str();
    }
  }
  if (result != "V") b << "    return " << DefaultOf(result) << ";\n";
  return b.str();
}

std::string ConstructorBody(const Catalogue &cat, const Class &c, const Row &r, const std::vector<std::string> &args) {
  std::vector<FieldRef> fields = FieldsOf(cat, c);
  std::ostringstream b;
  std::set<std::string> used;
  for (size_t i = 0; i < args.size(); ++i) {
    const FieldRef *target = nullptr;
    if (!r.targets.empty()) {  // "-" leaves an argument unused
      // "m_a|m_b": the argument goes to the first of those fields whose
      // class it is an instance of.
      if (i < r.targets.size() && r.targets[i].find('|') != std::string::npos) {
        std::istringstream names(r.targets[i]);
        std::string name;
        const char *keyword = "if";
        while (std::getline(names, name, '|'))
          for (const FieldRef &f : fields)
            if (f.name == name) {
              b << "    " << keyword << " (a" << i << " instanceof " << JavaType(f.sig) << ") " << f.name << " = ("
                << JavaType(f.sig) << ") a" << i << ";\n";
              keyword = "else if";
            }
        continue;
      }
      if (i < r.targets.size())
        for (const FieldRef &f : fields)
          if (f.name == r.targets[i]) target = &f;
    } else if (args[i] == "L" + kPackage + c.name + ";") {  // copy constructor
      b << "    if (a" << i << " != null) {\n";
      for (const FieldRef &f : fields) b << "      " << f.name << " = a" << i << "." << f.name << ";\n";
      b << "    }\n";
      continue;
    } else {
      for (const FieldRef &f : fields)
        if (!used.count(f.name) && f.sig == args[i]) {
          target = &f;
          break;
        }
      if (target == nullptr)
        for (const FieldRef &f : fields)
          if (!used.count(f.name) && !Convert("x", args[i], f.sig).empty()) {
            target = &f;
            break;
          }
      if (target == nullptr && args[i] == "[C")
        for (const FieldRef &f : fields)
          if (f.sig == kString) {
            b << "    " << f.name << " = a" << i << " == null ? null : new String(a" << i << ");\n";
            used.insert(f.name);
            break;
          }
    }
    if (target == nullptr) continue;
    std::string value = r.targets.empty() ? Convert("a" + std::to_string(i), args[i], target->sig)
                                          : ConvertNamed("a" + std::to_string(i), args[i], target->sig);
    if (value.empty()) continue;
    used.insert(target->name);
    b << "    " << target->name << " = " << value << ";\n";
  }
  return b.str();
}

std::string JavaClass(const Catalogue &cat, const Class &c) {
  std::ostringstream j;
  j << "// Generated from the member catalogue; do not edit.\npackage com.mirovex.qxsys.api;\n\n";
  j << "@SuppressWarnings({\"deprecation\", \"removal\"})\npublic class " << c.name;
  if (!c.extends.empty()) j << " extends " << c.extends;
  j << " implements Cloneable, java.io.Serializable";
  for (const std::string &i : c.implements) j << ", " << i;
  j << " {\n";
  for (const Row &r : c.rows)
    if (r.kind == "field" && !r.inherited) j << "  public " << JavaType(r.sig) << " " << r.name << ";\n";
  for (const Row &r : c.rows) {
    if (r.kind != "method") continue;
    std::vector<std::string> args;
    std::string result;
    SplitMethod(r.sig, args, result);
    std::ostringstream params;
    for (size_t i = 0; i < args.size(); ++i) params << (i ? ", " : "") << JavaType(args[i]) << " a" << i;
    if (r.name == "<init>") {
      j << "\n  public " << c.name << "(" << params.str() << ") {\n" << ConstructorBody(cat, c, r, args) << "  }\n";
    } else {
      j << "\n  public " << JavaType(result) << " " << r.name << "(" << params.str() << ") {\n"
        << MethodBody(cat, c, r, args, result) << "  }\n";
    }
  }
  j << "}\n";
  return j.str();
}

// Package classes that only signatures name get an empty class (an
// interface for the names of the form I<Upper>...).
std::set<std::string> SignatureOnlyClasses(const Catalogue &cat) {
  std::set<std::string> named;
  for (const Class &c : cat.classes)
    for (const Row &r : c.rows) {
      size_t at = 0;
      while ((at = r.sig.find("L" + kPackage, at)) != std::string::npos) {
        size_t end = r.sig.find(';', at);
        named.insert(r.sig.substr(at + 1 + kPackage.size(), end - at - 1 - kPackage.size()));
        at = end;
      }
    }
  for (const Class &c : cat.classes) named.erase(c.name);
  return named;
}

bool WriteFile(const std::string &path, const std::string &text) {
  std::ifstream old(path);
  if (old) {
    std::stringstream s;
    s << old.rdbuf();
    if (s.str() == text) return true;  // keep the time stamp: nothing to rebuild
  }
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out) || Fail("cannot write " + path);
}

// ---- C++ -------------------------------------------------------------------

std::string RowIdentifier(const std::string &name) {
  std::string s = name == "<init>" ? "init" : name;
  return s;
}

bool WriteTables(const Catalogue &cat, const std::string &dir) {
  std::ostringstream h, cpp;
  h << "// Generated from the member catalogue; do not edit.\n#ifndef QX_JNI_MEMBER_TABLES_H\n"
    << "#define QX_JNI_MEMBER_TABLES_H\n#include \"member_runtime.h\"\n\nnamespace qxjni {\n";
  cpp << "// Generated from the member catalogue; do not edit.\n#include \"member_tables.h\"\n\nnamespace qxjni {\n";
  h << "namespace cache {\n";
  for (const Class &c : cat.classes)
    if (c.style != "plain") h << "extern ClassCache " << c.name << ";\n";
  h << "}  // namespace cache\n\nnamespace row {\n";
  for (const Class &c : cat.classes) {
    if (c.style == "plain") continue;
    std::map<std::string, int> seen;
    h << "namespace " << c.name << " {\nenum : int {";
    cpp << "static MemberDescriptor k" << c.name << "Rows[] = {\n";
    int index = 0;
    for (const Row &r : c.rows) {
      if (r.javaOnly || r.kind == "native") continue;
      std::string id = RowIdentifier(r.name);
      int n = ++seen[id];
      if (n > 1) id += "_" + std::to_string(n);
      h << (index ? "," : "") << "\n  " << id << " = " << index;
      bool ctor = r.name == "<init>";
      cpp << "    {" << (r.kind == "field" ? 0 : 1) << ", \"" << r.name << "\", \"" << r.sig << "\", "
          << (r.kind == "field" ? "0, 0" : ctor ? "2, 9" : "0, 11") << ", nullptr, nullptr},\n";
      ++index;
    }
    h << "\n};\ninline constexpr int kRows = " << index << ";\n}  // namespace " << c.name << "\n";
    if (index == 0) cpp << "    {0, nullptr, nullptr, 0, 0, nullptr, nullptr},\n";
    cpp << "};\nClassCache cache::" << c.name << "{\"" << kPackage << c.name << "\", k" << c.name << "Rows, " << index
        << ", " << (c.style == "lookup" ? "true" : "false") << ", nullptr, 0, 0};\n\n";
  }
  h << "}  // namespace row\n\n";
  h << "// The bound classes in load order, then the looked-up ones.\nextern ClassCache *const kTableOrder[];\n"
    << "extern const int kTableCount;\nextern ClassCache *const kLookupOrder[];\nextern const int kLookupCount;\n";
  cpp << "ClassCache *const kTableOrder[] = {\n";
  for (const std::string &n : cat.order) {
    const Class *c = cat.find(n);
    if (c == nullptr || c->style != "table") return Fail("order names " + n + ", not a table class");
    cpp << "    &cache::" << n << ",\n";
  }
  cpp << "};\nconst int kTableCount = " << cat.order.size() << ";\nClassCache *const kLookupOrder[] = {\n";
  for (const std::string &n : cat.lookupOrder) {
    const Class *c = cat.find(n);
    if (c == nullptr || c->style != "lookup") return Fail("order-lookup names " + n + ", not a lookup class");
    cpp << "    &cache::" << n << ",\n";
  }
  cpp << "};\nconst int kLookupCount = " << cat.lookupOrder.size() << ";\n}  // namespace qxjni\n";
  h << "}  // namespace qxjni\n#endif\n";
  size_t tables = 0;
  for (const Class &c : cat.classes) tables += c.style == "table";
  if (tables != cat.order.size()) return Fail("every table class must be in the load order");
  return WriteFile(dir + "/member_tables.h", h.str()) && WriteFile(dir + "/member_tables.cpp", cpp.str());
}

int Generate(const Catalogue &cat, const std::string &cppDir, const std::string &javaDir) {
  if (!WriteTables(cat, cppDir)) return 1;
  std::string list;
  for (const Class &c : cat.classes) {
    if (!c.generated) continue;
    std::string path = javaDir + "/" + c.name + ".java";
    if (!WriteFile(path, JavaClass(cat, c))) return 1;
    list += path + "\n";
  }
  for (const std::string &n : SignatureOnlyClasses(cat)) {
    bool iface = n.size() > 1 && n[0] == 'I' && std::isupper(static_cast<unsigned char>(n[1]));
    std::string path = javaDir + "/" + n + ".java";
    if (!WriteFile(path, "// Generated from the member catalogue; do not edit.\npackage com.mirovex.qxsys.api;\n\npublic " +
                             std::string(iface ? "interface " : "class ") + n + " {\n}\n"))
      return 1;
    list += path + "\n";
  }
  return WriteFile(javaDir + "/sources.txt", list) ? 0 : 1;
}

// ---- javap check -------------------------------------------------------------

// Members by class from `javap -s -p`: "kind name signature" lines.
std::map<std::string, std::multiset<std::string>> ReadJavap(const std::string &path) {
  std::map<std::string, std::multiset<std::string>> out;
  std::ifstream in(path);
  std::string line, current, pending;
  const std::string dotted = "com.mirovex.qxsys.api.";
  while (std::getline(in, line)) {
    size_t cls = line.find(dotted);
    if ((line.find(" class ") != std::string::npos || line.find(" interface ") != std::string::npos) &&
        cls != std::string::npos && line.back() == '{') {
      current = line.substr(cls + dotted.size());
      current = current.substr(0, current.find_first_of(" <{"));
      out[current];
      continue;
    }
    size_t d = line.find("descriptor: ");
    if (d != std::string::npos) {
      std::string sig = line.substr(d + 12);
      if (!pending.empty()) out[current].insert(pending + " " + sig);
      pending.clear();
      continue;
    }
    std::string t = line;
    while (!t.empty() && t[0] == ' ') t.erase(0, 1);
    if (t.empty() || t == "}" || t.back() != ';') continue;
    t.pop_back();
    if (t == "static {}") {
      pending.clear();
      continue;
    }
    size_t paren = t.find('(');
    bool native = t.find(" native ") != std::string::npos || t.rfind("native ", 0) == 0;
    if (paren == std::string::npos) {
      pending = "field " + t.substr(t.rfind(' ') + 1);
    } else {
      std::string head = t.substr(0, paren);
      std::string name = head.substr(head.rfind(' ') + 1);
      if (name.find(dotted) == 0) name = "<init>";
      pending = std::string(native ? "native " : "method ") + name;
    }
  }
  return out;
}

int Check(const Catalogue &cat, const std::string &javapPath) {
  auto javap = ReadJavap(javapPath);
  int bad = 0;
  for (const Class &c : cat.classes) {
    std::multiset<std::string> want;
    for (const Row &r : c.rows)
      if (!r.inherited) want.insert(r.kind + " " + r.name + " " + r.sig);
    auto found = javap.find(c.name);
    if (found == javap.end()) {
      std::cerr << c.name << ": not in the package\n";
      ++bad;
      continue;
    }
    for (const std::string &w : want)
      if (found->second.count(w) != want.count(w)) {
        std::cerr << c.name << ": catalogue row \"" << w << "\" differs from the class\n";
        ++bad;
      }
    for (const std::string &g : found->second)
      if (!want.count(g)) {
        std::cerr << c.name << ": class member \"" << g << "\" is not in the catalogue\n";
        ++bad;
      }
  }
  if (bad == 0) std::cout << cat.classes.size() << " classes match the catalogue\n";
  return bad == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  Catalogue cat;
  if (mode == "generate" && argc == 5) return Read(argv[2], cat) ? Generate(cat, argv[3], argv[4]) : 1;
  if (mode == "check" && argc == 4) return Read(argv[2], cat) ? Check(cat, argv[3]) : 1;
  std::cerr << "usage: catalogue_gen generate <catalogue> <c++ dir> <java dir>\n"
               "       catalogue_gen check <catalogue> <javap output>\n";
  return 2;
}
