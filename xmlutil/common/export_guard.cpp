/*
 * Turns exceptions into error entries on a status list. AppendError adds one error entry whose
 * text is never null, and AppendCurrentException rethrows the exception in flight so that it can
 * be sorted by type.
 */
#include "common/export_guard.h"

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/XMLException.hpp>

#include <new>
#include <string>

#include "common/xml_exception.h"
#include "common/xml_text.h"

namespace qx::xml {

int AppendError(QXStatusList *status, int32_t code, const char *text) {
  return static_cast<int>(AppendStatus(status, QX_MSG_ERROR, code, text ? text : ""));
}

int AppendCurrentException(QXStatusList *status) {
  // The bare throw re-raises the exception being handled, so this must be called inside a catch
  // block. Called anywhere else, it ends the program.
  try {
    throw;
  } catch (const QXXMLException &e) {
    return AppendError(status, e.code(), e.message());
  } catch (const xercesc::XMLException &e) {
    return AppendError(status, kErrParse, ToLocal(e.getMessage()).c_str());
  } catch (const xercesc::SAXException &e) {
    return AppendError(status, kErrParse, ToLocal(e.getMessage()).c_str());
  } catch (const xercesc::DOMException &e) {
    return AppendError(status, kErrParse, ToLocal(e.getMessage()).c_str());
  } catch (const std::bad_alloc &) {
    return AppendError(status, kErrNoMemory);
  } catch (...) {
    return AppendError(status, kErrParse);
  }
}

}  // namespace qx::xml
