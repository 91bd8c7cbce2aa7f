// Converter units of search conditions: the qualifier tree (QualifierInfo),
// its relational operations and field references, the operands of both
// (ArithmeticOrRelationalOperand with arithmetic operations, status-history
// references, value lists, currency parts and queries inside), and sort
// items.
//
// The tree is walked recursively in both directions, at most kMaxDepth
// levels deep counting qualifier nodes, nested arithmetic and the conditions
// of queries together: a
// deeper tree converts to null (to Java) or is refused (from Java), so that
// a hostile tree can never exhaust the native stack.
#include <string.h>

#include "jni_calls.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "units.h"

using namespace qxjni;

namespace {

// Set on the calling thread when a tree was too deep to convert, in either
// direction; RefuseTooDeepQualifier reads and clears it.
thread_local bool t_tooDeep = false;

// Whether a node at `depth` is past the limit; marks the thread when it is.
bool PastLimit(int depth) {
  // Depth 1 is the root, so exactly kMaxQualifierDepth levels pass: with the limit at 1000, depth
  // 1000 returns false and depth 1001 marks the thread and returns true.
  if (depth <= kMaxQualifierDepth) return false;
  t_tooDeep = true;
  return true;
}

}  // namespace

namespace qxjni {

// ---- currency parts --------------------------------------------------------------

jobject NewCurrencyPart(const QXCurrencyPart *part) {
  // A null part gives a null Java object rather than a part with empty fields.
  if (part == nullptr) return nullptr;
  // The zero-filled buffer is one byte longer than the code field, so the string handed to
  // CharToJString is terminated even when all sizeof(QXCurrencyCode) bytes are used.
  char code[sizeof(QXCurrencyCode) + 1] = {};
  memcpy(code, part->currencyCode, sizeof(QXCurrencyCode));
  jobject field = NewInternalID(part->fieldId);
  jstring text = CharToJString(code);
  // Field id, part tag and code go to the three-argument constructor; the two locals are released
  // only after Construct has used them.
  jobject object = Construct(cache::CurrencyPartInfo, row::CurrencyPartInfo::init_2, field,
                             static_cast<jint>(part->partTag), text);
  DeleteLocal(field);
  DeleteLocal(text);
  return object;
}

// Fills a caller-owned part from its Java object without checking the class; GetOperand checks for
// CurrencyPartInfo before it calls here.
void GetCurrencyPart(jobject object, QXCurrencyPart *part) {
  const ClassCache &c = cache::CurrencyPartInfo;
  jobject field = CallObject(object, Mid(c, row::CurrencyPartInfo::getFieldId));
  part->fieldId = InternalIdOf(field);
  DeleteLocal(field);
  part->partTag = static_cast<uint32_t>(CallInt(object, Mid(c, row::CurrencyPartInfo::getPartTag)));
  jstring code = static_cast<jstring>(CallObject(object, Mid(c, row::CurrencyPartInfo::getCurrencyCode)));
  // Clearing first leaves the unused bytes zero when the Java string is shorter than the field.
  memset(part->currencyCode, 0, sizeof(QXCurrencyCode));
  jStringToChars(code, part->currencyCode, sizeof(QXCurrencyCode));
  DeleteLocal(code);
}

}  // namespace qxjni

namespace {

namespace QR = row::QualifierInfo;
namespace OR = row::ArithmeticOrRelationalOperand;

// Zero fill leaves every nested pointer null and every tag zero until the walk fills them; each
// call site here checks the result for null and then skips that branch.
template <typename T>
T *HeapNew() {
  return static_cast<T *>(QXHeapCalloc(1, sizeof(T)));
}

// ---- record to Java -----------------------------------------------------------------

jobject NewQualifier(const QXQualifierStruct *q, int depth);

// Declared ahead because operands, queries and qualifiers recurse into each other.
jobject NewOperand(const QXFieldValueOrArithStruct *o, int depth);
jobject NewQuery(const QXQueryOperand *query, int depth);

// An arithmetic or relational operation: its code and both operands, built
// with the (operation, left, right) constructor at `init` of `c`.
template <typename Record>
jobject NewBinary(const ClassCache &c, int init, const Record *r, int depth) {
  // Both operands sit one level below the operation, so each nested arithmetic operation adds one
  // level of depth.
  jobject left = NewOperand(&r->operandLeft, depth + 1);
  jobject right = NewOperand(&r->operandRight, depth + 1);
  jobject object = Construct(c, init, static_cast<jint>(r->operation), left, right);
  DeleteLocal(left);
  DeleteLocal(right);
  return object;
}

// The limit is checked at the depth of the operand that holds the operation: for a relation in a
// node at depth 5, an arithmetic left operand is checked at 6 here and its own operands are built
// at 7.
jobject NewArithmetic(const QXArithOpStruct *a, int depth) {
  if (a == nullptr || PastLimit(depth)) return nullptr;
  return NewBinary(cache::ArithmeticOperationInfo, row::ArithmeticOperationInfo::init, a, depth);
}

// The query of an operand: its condition is one level below the operand.
jobject NewQuery(const QXQueryOperand *query, int depth) {
  // A null or too-deep query gives null, and NewOperand then returns a null operand rather than an
  // operand without a query.
  if (query == nullptr || PastLimit(depth)) return nullptr;
  // A query with no condition is still built, with a null condition.
  jobject condition = query->qualifier != nullptr ? NewQualifier(query->qualifier, depth + 1) : nullptr;
  jobject form = NewNameID(query->schema);
  jobject server = NewServerNameID(query->server);
  jobject object = Construct(cache::QueryInfo, row::QueryInfo::init, form, server, condition,
                             static_cast<jlong>(query->valueField), static_cast<jint>(query->multiValueCode));
  DeleteLocal(form);
  DeleteLocal(server);
  DeleteLocal(condition);
  return object;
}

// Chooses a constructor by tag; the field-id and variable tags return at once because they hold no
// local part, the others share the release of `part`, and unknown tags give null.
jobject NewOperand(const QXFieldValueOrArithStruct *o, int depth) {
  if (o == nullptr) return nullptr;
  const ClassCache &c = cache::ArithmeticOrRelationalOperand;
  jint tag = static_cast<jint>(o->tag);
  jobject part = nullptr;
  jobject object = nullptr;
  switch (o->tag) {
    case 1:
    case 50:
    case 51:
    case 99:
      // Tags 1, 50, 51 and 99 share one constructor that keeps the tag, so GetOperand reads them
      // back under their own tags.
      return Construct(c, OR::init_4, tag, static_cast<jlong>(o->u.fieldId));
    case 52:
      return Construct(c, OR::init_12, static_cast<jint>(o->u.variableNumber));
    case 2:
      part = JValue::NewObject(&o->u.value);
      object = Construct(c, OR::init_5, part);
      break;
    case 3:
      part = NewArithmetic(o->u.arithOp, depth);
      // A refused arithmetic operation makes the whole operand null, so the operation above it
      // gets a null operand.
      object = part != nullptr ? Construct(c, OR::init_6, part) : nullptr;
      break;
    case 4:
      part = NewStatusHistoryValue(&o->u.statusHistory);
      object = Construct(c, OR::init_7, part);
      break;
    case 5:
      part = JValue::NewObjects(&o->u.valueSet);
      object = Construct(c, OR::init_8, part);
      break;
    case 6:
    case 54:
    case 55:
    case 56:
      part = NewCurrencyPart(o->u.currencyField);
      // The four currency tags share a constructor that keeps the tag; a null currency part is
      // passed on as null.
      object = Construct(c, OR::init_11, tag, part);
      break;
    case 53:
      part = NewQuery(o->u.query, depth);
      object = part != nullptr ? Construct(c, OR::init_13, part) : nullptr;
      break;
    default:
      return nullptr;
  }
  DeleteLocal(part);
  return object;
}

// No limit check here: the relation keeps its node's depth, and NewBinary builds its operands one
// level lower, where arithmetic and queries are checked.
jobject NewRelation(const QXRelOpStruct *r, int depth) {
  return NewBinary(cache::RelationalOperationInfo, row::RelationalOperationInfo::init, r, depth);
}

// Returns null for a null or too-deep node, an unknown operation, operation 5 with id 0, operation
// 3 without its operand, or operation 1 or 2 missing either side.
jobject NewQualifier(const QXQualifierStruct *q, int depth) {
  if (q == nullptr || PastLimit(depth)) return nullptr;
  const ClassCache &c = cache::QualifierInfo;
  jobject part = nullptr, object = nullptr;
  switch (q->operation) {
    case 3:
      // The single operand goes one level down, and the Java node is built through the same
      // two-sided constructor as operations 1 and 2, with a null right side.
      part = NewQualifier(q->u.notQualifier, depth + 1);
      if (part != nullptr) object = Construct(c, QR::init_2, static_cast<jint>(3), part, nullptr);
      break;
    case 4:
      // The relation stays at this node's depth; a null relation pointer leaves the node null.
      part = q->u.relationalOperation != nullptr ? NewRelation(q->u.relationalOperation, depth) : nullptr;
      if (part != nullptr) object = Construct(c, QR::init_3, part);
      break;
    case 5:
      // Id 0 gives no node at all rather than a reference to field 0.
      if (q->u.fieldId == 0) return nullptr;
      {
        jobject id = NewInternalID(q->u.fieldId);
        part = Construct(cache::QualifierFromFieldInfo, row::QualifierFromFieldInfo::init, id);
        DeleteLocal(id);
      }
      if (part != nullptr) object = Construct(c, QR::init_4, part);
      break;
    case 1:
    case 2: {
      // Each side only when its pointer is set; a missing side gives null.
      jobject left = q->u.andor.left != nullptr ? NewQualifier(q->u.andor.left, depth + 1) : nullptr;
      jobject right = q->u.andor.right != nullptr ? NewQualifier(q->u.andor.right, depth + 1) : nullptr;
      // A side that is null, whether missing or past the limit, drops this node, so a too-deep
      // leaf nulls each enclosing operation 1, 2 or 3 node up to the root.
      if (left != nullptr && right != nullptr)
        object = Construct(c, QR::init_2, static_cast<jint>(q->operation), left, right);
      DeleteLocal(left);
      DeleteLocal(right);
      break;
    }
    default:
      return nullptr;
  }
  DeleteLocal(part);
  return object;
}

// ---- Java to record -----------------------------------------------------------------

// The walk from Java: `tooDeep` is set once a branch reaches past the limit,
// and nothing deeper is read.
struct Walk {
  // Once set it stays set for the rest of the walk, so every later Enter fails, even on shallow
  // branches, and nothing more is read.
  bool tooDeep = false;
  bool Enter(int depth) {
    if (depth > kMaxQualifierDepth) tooDeep = true;
    return !tooDeep;
  }
};

void GetQuery(jobject object, QXQueryOperand *query, int depth, Walk &walk);

void GetQualifier(jobject object, QXQualifierStruct *q, int depth, Walk &walk);

void GetOperand(jobject object, QXFieldValueOrArithStruct *o, int depth, Walk &walk);

// The code and both operands of an arithmetic or relational operation
// object, through the rows of `Rows` in `c`.
template <typename Rows, typename Record>
void GetBinary(jobject object, const ClassCache &c, Record *r, int depth, Walk &walk) {
  // The code is stored even when the operands are later cut off by the limit.
  r->operation = static_cast<uint32_t>(CallInt(object, Mid(c, Rows::getOperation)));
  // Each operand is fetched, converted and released before the next one is fetched, so each level
  // holds few live local references.
  jobject left = CallObject(object, Mid(c, Rows::getLeftOperand));
  GetOperand(left, &r->operandLeft, depth + 1, walk);
  DeleteLocal(left);
  jobject right = CallObject(object, Mid(c, Rows::getRightOperand));
  GetOperand(right, &r->operandRight, depth + 1, walk);
  DeleteLocal(right);
}

// Maps the row names GetBinary uses onto each class's own rows, so one template reads both kinds
// of operation.
struct ArithmeticRows {
  enum : int {
    getOperation = row::ArithmeticOperationInfo::getOperation,
    getLeftOperand = row::ArithmeticOperationInfo::getLeftOperand,
    getRightOperand = row::ArithmeticOperationInfo::getRightOperand
  };
};
struct RelationRows {
  enum : int {
    getOperation = row::RelationalOperationInfo::getOperation,
    getLeftOperand = row::RelationalOperationInfo::getLeftOperand,
    getRightOperand = row::RelationalOperationInfo::getRightOperand
  };
};

void GetArithmetic(jobject object, QXArithOpStruct *a, int depth, Walk &walk) {
  // On refusal the allocated record stays zero-filled; GetQualifierTree or GetOperandRecord then
  // frees the whole tree.
  if (walk.Enter(depth)) GetBinary<ArithmeticRows>(object, cache::ArithmeticOperationInfo, a, depth, walk);
}

// The query of an operand into a zero-filled record; its condition is one
// level below the operand.
void GetQuery(jobject object, QXQueryOperand *query, int depth, Walk &walk) {
  // Checked at the operand's depth, as NewQuery is, so both directions count a query at the same
  // level.
  if (!walk.Enter(depth)) return;
  const ClassCache &c = cache::QueryInfo;
  jobject form = CallObject(object, Mid(c, row::QueryInfo::getSchemaID));
  NameOf(form, query->schema, sizeof query->schema);
  DeleteLocal(form);
  jobject server = CallObject(object, Mid(c, row::QueryInfo::getServerName));
  NameOf(server, query->server, sizeof query->server);
  DeleteLocal(server);
  jobject condition = CallObject(object, Mid(c, row::QueryInfo::getQualifierInfo));
  // Only a QualifierInfo condition gets a record; otherwise, or when allocation fails,
  // query->qualifier stays null from the zero fill.
  if (IsInstance(condition, cache::QualifierInfo) && (query->qualifier = HeapNew<QXQualifierStruct>()) != nullptr)
    GetQualifier(condition, query->qualifier, depth + 1, walk);
  DeleteLocal(condition);
  // These fields are read after the condition, even if the walk was refused inside it.
  query->valueField = static_cast<QXInternalId>(CallLong(object, Mid(c, row::QueryInfo::getFieldIDValue)));
  query->multiValueCode = static_cast<uint32_t>(CallInt(object, Mid(c, row::QueryInfo::getMatchMode)));
}

// A null object or one of another class leaves the record as the caller zeroed it.
void GetOperand(jobject object, QXFieldValueOrArithStruct *o, int depth, Walk &walk) {
  if (object == nullptr || !IsInstance(object, cache::ArithmeticOrRelationalOperand)) return;
  const ClassCache &c = cache::ArithmeticOrRelationalOperand;
  // The tag is stored before the value is checked, so an operand without a value keeps its tag and
  // an empty union.
  o->tag = static_cast<uint32_t>(CallInt(object, Mid(c, OR::getTypeInt)));
  jobject held = CallObject(object, Mid(c, OR::getValue));
  // The field-id and variable tags read their numbers through their own getters, yet still need a
  // non-null getValue to get this far.
  if (held == nullptr) return;
  switch (o->tag) {
    case 1:
    case 50:
    case 51:
    case 99: o->u.fieldId = static_cast<QXInternalId>(CallLong(object, Mid(c, OR::getFieldIDValue))); break;
    case 52: o->u.variableNumber = static_cast<uint32_t>(CallInt(object, Mid(c, OR::getIntValue))); break;
    case 2: JValue::GetValue(held, &o->u.value); break;
    case 3:
      // A value of the wrong class, or a failed allocation, leaves u.arithOp null with the tag
      // still 3.
      if (IsInstance(held, cache::ArithmeticOperationInfo) && (o->u.arithOp = HeapNew<QXArithOpStruct>()) != nullptr)
        GetArithmetic(held, o->u.arithOp, depth, walk);
      break;
    case 4:
      if (IsInstance(held, cache::StatusHistoryValue)) GetStatusHistoryValue(held, &o->u.statusHistory);
      break;
    case 5: JValue::GetValues(static_cast<jobjectArray>(held), o->u.valueSet); break;
    case 6:
    case 54:
    case 55:
    case 56:
      if (IsInstance(held, cache::CurrencyPartInfo) && (o->u.currencyField = HeapNew<QXCurrencyPart>()) != nullptr)
        GetCurrencyPart(held, o->u.currencyField);
      break;
    case 53:
      if (IsInstance(held, cache::QueryInfo) && (o->u.query = HeapNew<QXQueryOperand>()) != nullptr)
        GetQuery(held, o->u.query, depth, walk);
      break;
    default: break;
  }
  DeleteLocal(held);
}

// No depth check here, as in NewRelation: the relation keeps its node's depth and GetBinary moves
// its operands one level down.
void GetRelation(jobject object, QXRelOpStruct *r, int depth, Walk &walk) {
  GetBinary<RelationRows>(object, cache::RelationalOperationInfo, r, depth, walk);
}

// A node past the limit leaves `q` as the caller zeroed it.
void GetQualifier(jobject object, QXQualifierStruct *q, int depth, Walk &walk) {
  if (!walk.Enter(depth)) return;
  const ClassCache &c = cache::QualifierInfo;
  // Stored first; the switch then fills only the union member this operation uses.
  q->operation = static_cast<uint32_t>(CallInt(object, Mid(c, QR::getOperation)));
  switch (q->operation) {
    case 3: {
      jobject operand = CallObject(object, Mid(c, QR::getNotOperand));
      // There is no class check on the operand; a null operand or a failed allocation leaves
      // u.notQualifier null.
      if (operand != nullptr && (q->u.notQualifier = HeapNew<QXQualifierStruct>()) != nullptr)
        GetQualifier(operand, q->u.notQualifier, depth + 1, walk);
      DeleteLocal(operand);
      break;
    }
    case 4: {
      jobject relation = CallObject(object, Mid(c, QR::getRelationalOperationInfo));
      if (relation != nullptr && (q->u.relationalOperation = HeapNew<QXRelOpStruct>()) != nullptr)
        GetRelation(relation, q->u.relationalOperation, depth, walk);
      DeleteLocal(relation);
      break;
    }
    case 5: {
      jobject field = CallObject(object, Mid(c, QR::getFromFieldInfo));
      q->u.fieldId = InternalIdOf(field);
      DeleteLocal(field);
      break;
    }
    case 1:
    case 2: {
      // Both sides are always allocated; they are filled only when both
      // are given, else both stay empty (operation 0).
      q->u.andor.left = HeapNew<QXQualifierStruct>();
      q->u.andor.right = HeapNew<QXQualifierStruct>();
      jobject left = CallObject(object, Mid(c, QR::getLeftOperand));
      jobject right = CallObject(object, Mid(c, QR::getRightOperand));
      if (left != nullptr && right != nullptr && q->u.andor.left != nullptr && q->u.andor.right != nullptr) {
        GetQualifier(left, q->u.andor.left, depth + 1, walk);
        GetQualifier(right, q->u.andor.right, depth + 1, walk);
      }
      DeleteLocal(left);
      DeleteLocal(right);
      break;
    }
    default:
      break;  // 0 ends the fill; an unknown operation stays with no operands
  }
}

}  // namespace

// Records to Java start with the root at depth 1; a too-deep tree comes back null with the thread
// marked for RefuseTooDeepQualifier.
jobject JQualifierInfo::NewObject(const QXQualifierStruct *qualifier) { return NewQualifier(qualifier, 1); }

// The caller's record is zeroed first, so a null object gives an empty record and a null return.
QXQualifierStruct *JQualifierInfo::GetQXStruct(jobject object, QXQualifierStruct *qualifier) {
  if (qualifier == nullptr) return nullptr;
  memset(qualifier, 0, sizeof *qualifier);
  if (object == nullptr) return nullptr;
  // A refused tree gives null with the record freed and zeroed; an object of another class gives
  // the empty record back.
  return qxjni::GetQualifierTree(object, qualifier) ? qualifier : nullptr;
}

namespace qxjni {

// The text repeats the value that the static_assert below checks, so the build fails if the limit
// changes and the text does not.
const char *const kTooDeep = "qualifier deeper than 1000 levels";
static_assert(kMaxQualifierDepth == 1000, "the refusal names the limit");

// Reports a pending refusal from either direction and clears it, so each refusal is reported once;
// false means none was pending on this thread.
bool RefuseTooDeepQualifier(QXStatusList *status) {
  if (!t_tooDeep) return false;
  t_tooDeep = false;
  AppendStatus(status, QX_MSG_ERROR, 321, kTooDeep);
  return true;
}

// Drops a pending refusal without reporting it, so a later call does not report a stale one.
void ForgetTooDeepQualifier() { t_tooDeep = false; }

// Returns false only when the walk went past the limit; a null object or one of another class
// counts as success with an empty record.
bool GetQualifierTree(jobject object, QXQualifierStruct *qualifier) {
  memset(qualifier, 0, sizeof *qualifier);
  if (object == nullptr || !IsInstance(object, cache::QualifierInfo)) return true;
  Walk walk;
  GetQualifier(object, qualifier, 1, walk);
  // Java exceptions raised by the getters are cleared here, not reported; only depth decides the
  // result.
  ClearPendingJavaException();
  if (!walk.tooDeep) return true;
  // The partial tree is freed and zeroed, so the caller never keeps half a tree. The thread flag
  // is set again because Walk::Enter marks only the walk, not the thread.
  FreeQXQualifierStruct(qualifier, 0);
  memset(qualifier, 0, sizeof *qualifier);
  t_tooDeep = true;
  return false;
}

// The root operand is at depth 1, so an arithmetic operation or query inside it is also checked at
// 1.
jobject NewOperandObject(const QXFieldValueOrArithStruct *operand) { return NewOperand(operand, 1); }

// Same contract as GetQualifierTree for a single operand; a null object or one of another class
// leaves a zero record and returns true.
bool GetOperandRecord(jobject object, QXFieldValueOrArithStruct *operand) {
  memset(operand, 0, sizeof *operand);
  Walk walk;
  GetOperand(object, operand, 1, walk);
  ClearPendingJavaException();
  if (!walk.tooDeep) return true;
  FreeQXFieldValueOrArithStruct(operand, 0);
  memset(operand, 0, sizeof *operand);
  t_tooDeep = true;
  return false;
}

// ---- sort items -----------------------------------------------------------------------

void GetSortList(jobjectArray array, QXSortList &list) {
  // A null array leaves `list` as the caller passed it.
  if (array == nullptr) return;
  ReadArray(array, list, OnMissing::Stop, [](jobject item, QXSortStruct &sort) {
    jobject id = GetObjectField(item, Fid(cache::SortInfo, row::SortInfo::m_fldID));
    sort.fieldId = InternalIdOf(id);
    DeleteLocal(id);
    JNIEnv *env = GetJNIEnv();
    jfieldID order = Fid(cache::SortInfo, row::SortInfo::m_order);
    // sortOrder is written only when both the env and the field id were found; otherwise this
    // lambda leaves it unset.
    if (env != nullptr && order != nullptr) sort.sortOrder = static_cast<uint32_t>(env->GetIntField(item, order));
  });
  // Exceptions from the field reads are cleared, not reported.
  ClearPendingJavaException();
}

jobjectArray NewSortInfos(const QXSortList *list) {
  // An empty list gives null, not an empty Java array.
  if (list == nullptr || list->count == 0) return nullptr;
  return BuildArray(cache::SortInfo, static_cast<int>(list->count), 1, OnMissing::Stop, [&](int i) {
    // Each item becomes a SortInfo built from its field id as a long and its order as an int.
    return Construct(cache::SortInfo, row::SortInfo::init, static_cast<jlong>(list->items[i].fieldId),
                     static_cast<jint>(list->items[i].sortOrder));
  });
}

}  // namespace qxjni
