// Helpers of the XML library's tests: temporary files and second readings of
// XML by Python's standard library.
#ifndef QX_TESTS_QXXMLUTIL70_XML_TEST_SUPPORT_H
#define QX_TESTS_QXXMLUTIL70_XML_TEST_SUPPORT_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "qx/qxrecords.h"

namespace xmltest {

// Every appended text of a status list, one per line.
inline std::string StatusTexts(const QXStatusList &status) {
  std::string all;
  for (uint32_t i = 0; i < status.numItems; ++i) {
    if (status.statusList[i].appendedText) all += status.statusList[i].appendedText;
    all += "\n";
  }
  return all;
}

// A document of element `root` whose attribute or text `&k;` expands ten
// levels of ten references each ("billion laughs"): `head` + "&k;" + `tail`
// follows the internal subset.
inline std::string EntityBomb(const std::string &root, const std::string &head, const std::string &tail) {
  std::string text = "<!DOCTYPE " + root + " [<!ENTITY a \"aaaaaaaaaa\">";
  for (char c = 'b'; c <= 'k'; ++c) {
    text += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) text += std::string("&") + static_cast<char>(c - 1) + ";";
    text += "\">";
  }
  return text + "]>" + head + "&k;" + tail;
}

inline std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

inline std::string TempFile(const std::string &name, const std::string &content) {
  const char *dir = std::getenv("TMPDIR");
  std::string path = std::string(dir ? dir : "/tmp") + "/qxxml_" + std::to_string(getpid()) + "_" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// True when Python reads both texts as the same canonical XML (text content
// stripped of surrounding white space). Prints both forms when they differ.
inline bool CanonicallyEqual(const std::string &a, const std::string &b) {
  std::string pa = TempFile("c14n_a.xml", a), pb = TempFile("c14n_b.xml", b);
  std::string script =
      "import sys, xml.etree.ElementTree as E\n"
      "c = [E.canonicalize(from_file=f, strip_text=True) for f in sys.argv[1:3]]\n"
      "sys.exit(0 if c[0] == c[1] else print(c[0], c[1], sep='\\n----\\n') or 1)\n";
  std::string ps = TempFile("c14n.py", script);
  int rc = std::system((Python() + " " + ps + " " + pa + " " + pb).c_str());
  std::remove(pa.c_str());
  std::remove(pb.c_str());
  std::remove(ps.c_str());
  return rc == 0;
}

}  // namespace xmltest

#endif
