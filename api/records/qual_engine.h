// The precedence engine of the qualification language, shared by the API's
// parser and the Java bridge's: they differ in their tokens, literals, field
// lookups and errors, which the parser that derives from this engine gives
// through hooks.
//
// AND and OR group to the left, NOT binds tighter than AND and AND tighter
// than OR; in operands * / % bind tighter than + and -. Parentheses are
// tracked on one stack that tells a parenthesis opened where a qualifier
// could start from one opened inside an operand, so that "('x') + 1 = 2"
// reads as arithmetic. The tree is attached as it is built: on an error the
// parts made so far stay with the caller, who frees the whole tree.
//
// The derived parser provides:
//   Token                         with a member `code` (the token numbers of
//                                 qual_tokens.h; 22 a name or keyword in dollar
//                                 signs, 26 the word EXTERNAL)
//   Marks                         what one relation's operands ask of its values
//   int32_t next(Token *)         reads a token (0 or an error)
//   void giveBack(Token *)        pushes a token back, releasing its value
//   template <class T> T *newRecord()   a zeroed record on the records' heap
//   int32_t primary(Token *, QXFieldValueOrArithStruct *, Marks *, bool left)
//   int32_t relationParsed(QXRelOpStruct *, Marks *)
//   int32_t external(QXQualifierStruct *)
#ifndef QX_API_RECORDS_QUAL_ENGINE_H
#define QX_API_RECORDS_QUAL_ENGINE_H

#include <cstdint>
#include <cstring>

#include "qx/qxrecords.h"

namespace qx::qual {

namespace engine {
constexpr int32_t kEnd = 0, kOpen = 1, kClose = 2, kEqual = 3, kNotEqual = 4, kLess = 5, kLessEqual = 6,
                  kGreater = 7, kGreaterEqual = 8, kLike = 9, kPlus = 10, kMinus = 11, kTimes = 12, kDivide = 13,
                  kModulo = 14, kAnd = 15, kOr = 16, kNot = 17, kNull = 18, kDollarWord = 22, kExternal = 26;
constexpr int32_t kErrorNoMemory = 154;
constexpr int32_t kErrorTextAfterQualifier = 1581;
constexpr int32_t kErrorBadTokenAfterRelation = 1582;
constexpr int32_t kErrorNoRelationalOperator = 1583;
constexpr int32_t kErrorOperandExpected = 1584;
constexpr int32_t kErrorTooManyParentheses = 1585;
constexpr int32_t kErrorParenthesesOpen = 1586;
constexpr int kMaxParentheses = 64;
// Recursion bound: one level per operator, far beyond any real qualification.
constexpr int kMaxNesting = 1000;
}  // namespace engine

template <class Derived>
class QualifierEngine {
 public:
  int32_t parseTop(QXQualifierStruct *q) { return parseNode(q, nullptr, 0, 0); }
  int depth() const { return depth_; }

 protected:
  static constexpr uint8_t kQualifierLevel = 1;
  static constexpr uint8_t kArithmeticLevel = 0;

  Derived &self() { return static_cast<Derived &>(*this); }
  bool innermostArithmetic() const { return depth_ > 0 && parens_[depth_ - 1] == kArithmeticLevel; }

  int32_t parseNode(QXQualifierStruct *node, QXQualifierStruct *pending, int depthAtEntry, int nesting) {
    using namespace engine;
    if (nesting > kMaxNesting) return kErrorTooManyParentheses;
    typename Derived::Token t;
    if (int32_t rc = self().next(&t)) return rc;
    if (t.code == kEnd) return 0;
    if (t.code == kOpen) {
      if (depth_ >= kMaxParentheses) return kErrorTooManyParentheses;
      parens_[depth_++] = kQualifierLevel;
      if (int32_t rc = parseNode(node, nullptr, depth_, nesting + 1)) return rc;
    } else if (t.code == kNot) {
      auto *child = self().template newRecord<QXQualifierStruct>();
      if (!child) return kErrorNoMemory;
      node->operation = 3;
      node->u.notQualifier = child;
      if (int32_t rc = parseNode(child, node, depth_, nesting + 1)) return rc;
    } else if (t.code == kExternal) {
      if (int32_t rc = self().external(node)) return rc;
    } else {
      self().giveBack(&t);
      auto *rel = self().template newRecord<QXRelOpStruct>();
      if (!rel) return kErrorNoMemory;
      node->operation = 4;
      node->u.relationalOperation = rel;
      typename Derived::Marks marks;
      if (int32_t rc = parseRelation(rel, &marks, nesting)) return rc;
      if (int32_t rc = self().relationParsed(rel, &marks)) return rc;
    }
    return afterRelation(node, pending, depthAtEntry, nesting);
  }

  int32_t afterRelation(QXQualifierStruct *node, QXQualifierStruct *pending, int depthAtEntry, int nesting) {
    using namespace engine;
    typename Derived::Token t;
    if (int32_t rc = self().next(&t)) return rc;
    switch (t.code) {
      case kEnd: return 0;
      case kClose:
        if (depth_ == 0) {
          self().giveBack(&t);
          return kErrorBadTokenAfterRelation;
        }
        return parens_[--depth_] == kArithmeticLevel ? kErrorTextAfterQualifier : 0;
      case kAnd:
      case kOr: {
        QXQualifierStruct *point = node;
        if (pending) {
          uint32_t op = pending->operation;
          if (t.code == kOr || op == 1 || op == 3 || (op == 2 && depth_ < depthAtEntry)) point = pending;
        }
        auto *left = self().template newRecord<QXQualifierStruct>();
        auto *right = left ? self().template newRecord<QXQualifierStruct>() : nullptr;
        if (!right) {
          self().freeRecord(left);
          return kErrorNoMemory;
        }
        *left = *point;
        point->operation = t.code == kAnd ? 1 : 2;
        point->u.andor.left = left;
        point->u.andor.right = right;
        return parseNode(right, pending ? pending : node, depth_, nesting + 1);
      }
      default:
        self().giveBack(&t);
        return kErrorBadTokenAfterRelation;
    }
  }

  template <class Marks>
  int32_t parseRelation(QXRelOpStruct *rel, Marks *marks, int nesting) {
    using namespace engine;
    if (int32_t rc = parseOperand(true, &rel->operandLeft, &rel->operandLeft, marks, nesting + 1)) return rc;
    if (innermostArithmetic()) return kErrorParenthesesOpen;
    typename Derived::Token t;
    if (int32_t rc = self().next(&t)) return rc;
    static const int32_t kRelational[][2] = {{kEqual, 1}, {kGreater, 2},   {kGreaterEqual, 3}, {kLess, 4},
                                             {kLessEqual, 5}, {kNotEqual, 6}, {kLike, 7}};
    rel->operation = 0;
    for (const auto &r : kRelational)
      if (t.code == r[0]) rel->operation = static_cast<uint32_t>(r[1]);
    if (!rel->operation) {
      self().giveBack(&t);
      return kErrorNoRelationalOperator;
    }
    if (int32_t rc = parseOperand(false, &rel->operandRight, &rel->operandRight, marks, nesting + 1)) return rc;
    return innermostArithmetic() ? kErrorParenthesesOpen : 0;
  }

  // Parses into *op; *root is the operand that holds the current chain of
  // arithmetic (its top node), or op itself when a new chain starts.
  template <class Marks>
  int32_t parseOperand(bool left, QXFieldValueOrArithStruct *op, QXFieldValueOrArithStruct *root, Marks *marks,
                       int nesting) {
    using namespace engine;
    if (nesting > kMaxNesting) return kErrorTooManyParentheses;
    typename Derived::Token t;
    if (int32_t rc = self().next(&t)) return rc;
    if (t.code == kOpen) {
      if (depth_ >= kMaxParentheses) return kErrorTooManyParentheses;
      parens_[depth_++] = kArithmeticLevel;
      if (int32_t rc = parseOperand(left, op, op, marks, nesting + 1)) return rc;
    } else if (t.code == kMinus) {
      self().giveBack(&t);
    } else if (t.code >= kNull && t.code <= kDollarWord) {
      if (int32_t rc = self().primary(&t, op, marks, left)) return rc;
    } else {
      self().giveBack(&t);
      return kErrorOperandExpected;
    }
    bool closed = false;
    typename Derived::Token n;
    for (;;) {
      if (int32_t rc = self().next(&n)) return rc;
      if (n.code != kClose || depth_ == 0) break;
      if (parens_[depth_ - 1] == kQualifierLevel && !left) {
        self().giveBack(&n);
        return 0;
      }
      if (parens_[--depth_] == kArithmeticLevel) return 0;
      closed = true;
    }
    static const int32_t kArith[][2] = {{kPlus, 1}, {kMinus, 2}, {kTimes, 3}, {kDivide, 4}, {kModulo, 5}};
    uint32_t operation = 0;
    for (const auto &a : kArith)
      if (n.code == a[0]) operation = static_cast<uint32_t>(a[1]);
    if (!operation) {
      self().giveBack(&n);
      return 0;
    }
    auto *node = self().template newRecord<QXArithOpStruct>();
    if (!node) return kErrorNoMemory;
    if (operation == 2 && op->tag == 0) operation = 6;  // a minus with nothing before it negates
    node->operation = operation;
    const QXArithOpStruct *top = root->tag == 3 && root != op ? root->u.arithOp : nullptr;
    // A negation always applies to the term after it, so it never takes the
    // chain before it as an operand.
    bool joinChain = top && operation != 6 && (operation <= 2 || closed || top->operation >= 3);
    if (joinChain) {
      node->operandLeft = *root;
      root->tag = 3;
      root->u.arithOp = node;
    } else {
      node->operandLeft = *op;
      std::memset(op, 0, sizeof *op);
      op->tag = 3;
      op->u.arithOp = node;
      if (!top) root = op;
    }
    return parseOperand(left, &node->operandRight, root, marks, nesting + 1);
  }

  uint8_t parens_[engine::kMaxParentheses] = {};
  int depth_ = 0;
};

}  // namespace qx::qual

#endif
