// RAII ownership of API records inside the C++ code of the kit: an owner
// holds one record by value and releases what it owns with the record's
// release routine when it goes out of scope.
#ifndef QX_API_RECORDS_RECORD_OWNER_H
#define QX_API_RECORDS_RECORD_OWNER_H

#include <cstring>
#include <utility>

#include "qx/qxrecords.h"
#include "records/record_desc.h"

namespace qx::rec {

// The description of each registered record type, by C type.
template <class T>
struct RecordType;

#define QX_RECORD(type, free, copy, ordinal)                      \
  template <>                                                     \
  struct RecordType<QX##type> {                                   \
    static const TypeDesc &desc() { return d##type; }             \
  };
#include "qx/qxrecord_registry.def"
#undef QX_RECORD

template <class T>
class Owner {
 public:
  Owner() { std::memset(&record_, 0, sizeof record_); }
  ~Owner() { reset(); }
  Owner(const Owner &) = delete;
  Owner &operator=(const Owner &) = delete;
  Owner(Owner &&other) noexcept : record_(other.record_) { std::memset(&other.record_, 0, sizeof other.record_); }
  Owner &operator=(Owner &&other) noexcept {
    if (this != &other) {
      reset();
      record_ = other.record_;
      std::memset(&other.record_, 0, sizeof other.record_);
    }
    return *this;
  }

  T *get() { return &record_; }
  const T *get() const { return &record_; }
  T *operator->() { return &record_; }
  const T *operator->() const { return &record_; }

  // Releases what the record owns and leaves it empty.
  void reset() { clearRecord(RecordType<T>::desc(), &record_); }

  // Hands the record and what it owns to the caller; the owner is left empty.
  T release() {
    T out = record_;
    std::memset(&record_, 0, sizeof record_);
    return out;
  }

 private:
  T record_;
};

}  // namespace qx::rec

#endif  // QX_API_RECORDS_RECORD_OWNER_H
