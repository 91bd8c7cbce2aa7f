// The server calls the qualification parser builds its field table from:
// the form's field ids (procedure 15), its views (66) and one view's
// properties (62), then every field at once (79) or, when that fails, one
// field at a time (12). Each call runs as the exported call it is, with a
// status list of its own; the entries of a call whose failure ends the
// load reach the caller's list.
#include <cstring>

#include "ops/local_codecs.h"
#include "qx/api/fields.h"
#include "qx/api/vuis.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"

namespace {

using qx::qual::QualifierFieldDescription;

// Runs `call` with a status list of its own; a failure's entries are merged
// into `status` when `keepFailure`.
template <typename Call>
int32_t WithOwnStatus(QXStatusList *status, bool keepFailure, Call call) {
  QXStatusList own{};
  int32_t result = call(&own);
  if (result >= QX_RETURN_ERROR && keepFailure) MergeStatusLists(&own, status, status);
  FreeQXStatusList(&own, 0);
  return result;
}

class ServerFieldCalls : public qx::qual::QualifierFieldCalls {
 public:
  int32_t getListField(QXControlStruct *control, const char *form, QXInternalIdList *ids,
                       QXStatusList *status) override {
    return WithOwnStatus(status, true, [&](QXStatusList *own) {
      return QXGetListField(control, form, 0, 0, ids, own);
    });
  }
  int32_t getListVUI(QXControlStruct *control, const char *form, QXInternalIdList *vuiIds,
                     QXStatusList *status) override {
    return WithOwnStatus(status, true, [&](QXStatusList *own) {
      return QXGetListVUI(control, form, 0, vuiIds, own);
    });
  }
  int32_t getVUI(QXControlStruct *control, const char *form, QXInternalId vuiId,
                 QXPropList *properties, QXStatusList *status) override {
    return WithOwnStatus(status, true, [&](QXStatusList *own) {
      return QXGetVUI(control, form, vuiId, nullptr, nullptr, nullptr, properties, nullptr,
                      nullptr, nullptr, nullptr, nullptr, own);
    });
  }
  // A failure here is not the load's: one call per field follows.
  int32_t getMultipleFields(QXControlStruct *control, const char *form, const QXInternalIdList &ids,
                            std::vector<QualifierFieldDescription> *out,
                            QXStatusList *status) override {
    QXBooleanList exists{};
    QXNameList names{};
    QXUnsignedIntList types{};
    QXFieldLimitList limits{};
    QXDisplayInstanceListList display{};
    QXInternalIdList asked = ids;
    int32_t result = WithOwnStatus(status, false, [&](QXStatusList *own) {
      return QXGetMultipleFields(control, form, &asked, &exists, nullptr, &names, nullptr, &types,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, &limits, &display,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, own);
    });
    const uint32_t count = exists.count;
    if (result < QX_RETURN_ERROR && names.count == count && types.count == count &&
        limits.count == count && display.count == count) {
      out->assign(count, QualifierFieldDescription{});
      for (uint32_t i = 0; i < count; ++i) {
        QualifierFieldDescription &d = (*out)[i];
        d.present = exists.items[i] != 0;
        std::memcpy(d.fieldName, names.items[i], sizeof(QXName));
        d.dataType = static_cast<QXDataType>(types.items[i]);
        d.limits = limits.items[i];
        d.displayInstances = display.items[i];
        limits.items[i] = QXFieldLimitStruct{};
        display.items[i] = QXDisplayInstanceList{};
      }
    } else if (result < QX_RETURN_ERROR) {
      result = QX_RETURN_ERROR;  // lists that do not match: one call per field
    }
    FreeQXBooleanList(&exists, 0);
    FreeQXNameList(&names, 0);
    FreeQXUnsignedIntList(&types, 0);
    FreeQXFieldLimitList(&limits, 0);
    FreeQXDisplayInstanceListList(&display, 0);
    return result;
  }
  int32_t getField(QXControlStruct *control, const char *form, QXInternalId id,
                   QualifierFieldDescription *out, QXStatusList *status) override {
    uint32_t dataType = 0;
    int32_t result = WithOwnStatus(status, true, [&](QXStatusList *own) {
      return QXGetField(control, form, id, out->fieldName, nullptr, &dataType, nullptr, nullptr,
                        nullptr, nullptr, nullptr, &out->limits, &out->displayInstances, nullptr,
                        nullptr, nullptr, nullptr, nullptr, own);
    });
    out->present = result < QX_RETURN_ERROR;
    out->dataType = static_cast<QXDataType>(dataType);
    return result;
  }
};

ServerFieldCalls gServerFieldCalls;

}  // namespace

namespace qxapi {

qx::qual::QualifierFieldCalls &ServerQualifierFieldCalls() { return gServerFieldCalls; }

}  // namespace qxapi
