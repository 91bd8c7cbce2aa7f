// Records that the definition benchmarks put into their forms, filters and
// active links: a character value, a qualifier comparing field 7 with it,
// an assignment of it to field 8, advanced notification settings with a
// copy address, and a character field of the form with that default.
#ifndef QX_BENCH_WORKFLOW_PARTS_H
#define QX_BENCH_WORKFLOW_PARTS_H

#include <cstdio>
#include <cstring>

#include "qx/qxrecords.h"

struct WorkflowParts {
  QXValueStruct value{};
  QXRelOpStruct relOp{};
  QXQualifierStruct qualifier{};
  QXFieldAssignStruct assign{};
  QXNotifyAdvancedStruct advanced{};

  explicit WorkflowParts(const char *text) {
    value.dataType = 4;
    value.value.text = const_cast<char *>(text);
    relOp.operation = 1;
    relOp.operandLeft.tag = 1;
    relOp.operandLeft.u.fieldId = 7;
    relOp.operandRight.tag = 2;
    relOp.operandRight.u.value = value;
    qualifier.operation = 4;
    qualifier.u.relationalOperation = &relOp;
    assign.fieldId = 8;
    assign.assignment.assignType = 1;
    assign.assignment.u.value = value;
    advanced.cc = const_cast<char *>("cc@example.invalid");
  }

  // Field `i` of a form: an optional character field of up to 255
  // characters, owned by Demo, with the value as default.
  void FillField(QXFieldInfoStruct *f, int i) const {
    f->fieldId = 536870913u + i;
    std::snprintf(f->fieldName, sizeof f->fieldName, "Field %d", i);
    std::strcpy(f->owner, "Demo");
    f->fieldMapping.fieldType = 1;
    f->dataType = 4;
    f->entryMode = 2;
    f->createMode = 1;
    f->fieldOption = 1;
    f->defaultValue = value;
    f->limits.dataType = 4;
    f->limits.u.charLimit.maximumLength = 255;
  }
};

#endif
