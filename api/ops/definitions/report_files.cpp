// Report files of active links: the sections of run-macro and open-window
// texts, the request's rewritten copies and the support-file calls.
#include "ops/definitions/report_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "ops/regular_file.h"
#include "qx/api/support_file.h"

namespace workflow {
namespace {

constexpr int32_t kMsgNoMemory = 154;
constexpr int32_t kMsgReportFileUnreadable = 450;
constexpr int32_t kMsgReportFileNotStored = 451;
constexpr uint32_t kActiveLinkFileType = 1;
constexpr uint32_t kRunMacro = 1;
constexpr uint32_t kOpenWindow = 10;
constexpr size_t kMaxPath = 255;
constexpr std::string_view kSectionStart = "Report: ";

// The field marker: the byte 1, the field number and "=".
std::string Marker(int field) { return "\x01" + std::to_string(field) + "="; }

// The decimal number at `at` as the C library's atoi reads it, held to the
// 32-bit range instead of overflowing.
int64_t NumberAt(std::string_view text, size_t at) {
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t{1} << 32);
  return negative ? -value : value;
}

// The start of the value behind field `field`'s marker found at or after
// `from` and before `end`; npos when there is none.
size_t ValueOf(std::string_view text, int field, size_t from, size_t end) {
  const std::string marker = Marker(field);
  size_t at = text.find(marker, from);
  if (at == std::string_view::npos || at + marker.size() > end) return std::string_view::npos;
  return at + marker.size();
}

// The length of a stored-file mark "!" digits "!" at `at` with a number
// above 0 that fits 32 bits (its number in *number); 0 when there is none.
size_t MarkAt(std::string_view text, size_t at, size_t end, int32_t *number) {
  if (at >= end || text[at] != '!') return 0;
  int64_t value = 0;
  size_t i = at + 1;
  for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > std::numeric_limits<int32_t>::max()) return 0;
  }
  if (i == at + 1 || i >= end || text[i] != '!' || value <= 0) return 0;
  *number = static_cast<int32_t>(value);
  return i + 1 - at;
}

char **TextOf(QXActiveLinkActionStruct &action) {
  if (action.action == kRunMacro) return &action.u.macro.macroText;
  if (action.action == kOpenWindow) return &action.u.openDlg.reportString;
  return nullptr;
}

uint32_t FirstType(const QXStatusList *status) {
  return status->numItems > 0 ? status->statusList[0].messageType : 0;
}

// The report file opened for reading: a regular file named by at most 255
// bytes; null with WARNING 450 and the system's reason otherwise. Opened
// without blocking, so that a pipe or device name cannot stall the call.
FILE *OpenReportFile(const std::string &path, QXStatusList *status) {
  int fd = -1;
  if (path.size() > kMaxPath) {
    errno = ENAMETOOLONG;
  } else {
    fd = qxapi::OpenRegularFile(path.c_str());
  }
  FILE *file = nullptr;
  if (fd >= 0) {
    file = fdopen(fd, "rb");
    if (file == nullptr) close(fd);
  }
  if (file == nullptr)
    AppendStatus(status, QX_MSG_WARNING, kMsgReportFileUnreadable, GetErrnoText(path.c_str()));
  return file;
}

}  // namespace

void ScanReportSections(const char *text, ReportTextKind kind, size_t textIndex,
                        int64_t *highest, std::vector<ReportFileEntry> *found) {
  const std::string_view all(text);
  const bool macro = kind == ReportTextKind::kRunMacro;
  int64_t shown = -1;  // field 30 of the section, or of the one before
  for (size_t newline = all.find('\n'); newline != std::string_view::npos;
       newline = all.find('\n', newline + 1)) {
    const size_t start = newline + 1;
    if (all.compare(start, kSectionStart.size(), kSectionStart) != 0) continue;
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();

    size_t at = ValueOf(all, 30, start, macro ? all.size() : end);
    if (at == std::string_view::npos && !macro) continue;
    if (at != std::string_view::npos) shown = NumberAt(all, at);
    at = ValueOf(all, 21, start, end);
    if (at == std::string_view::npos || (macro && NumberAt(all, at) == 1)) continue;
    at = ValueOf(all, 22, start, end);
    if (at == std::string_view::npos) continue;
    while (at < end && (all[at] == ' ' || all[at] == '\t')) ++at;

    ReportFileEntry entry;
    entry.text = textIndex;
    entry.offset = at;
    entry.length = MarkAt(all, at, end, &entry.number);
    if (entry.length != 0) {
      *highest = std::max<int64_t>(*highest, entry.number);
      if (shown == 0) continue;
      entry.kind = ReportFileEntry::kDelete;
    } else {
      if (!macro && shown != 0) continue;
      const size_t stop = std::min(all.find('\x01', at), end);
      if (stop == at) continue;  // no path at all: nothing to upload
      entry.kind = ReportFileEntry::kUpload;
      entry.path.assign(all.substr(at, stop - at));
    }
    found->push_back(std::move(entry));
  }
}

int32_t ReportFiles::Prepare(QXActiveLinkActionList *const lists[], size_t count,
                             QXStatusList *status) {
  try {
    // Where each scanned text sits: its list and its action.
    std::vector<std::pair<size_t, size_t>> places;
    std::vector<ReportFileEntry> found;
    int64_t highest = 0;
    for (size_t l = 0; l < count; ++l) {
      QXActiveLinkActionList *list = lists[l];
      if (list == nullptr || list->items == nullptr) continue;
      for (size_t a = 0; a < list->count; ++a) {
        QXActiveLinkActionStruct &action = list->items[a];
        char **text = TextOf(action);
        if (text == nullptr || *text == nullptr || std::strstr(*text, "Report: ") == nullptr)
          continue;
        ScanReportSections(*text,
                           action.action == kRunMacro ? ReportTextKind::kRunMacro
                                                      : ReportTextKind::kOpenWindow,
                           places.size(), &highest, &found);
        places.emplace_back(l, a);
      }
    }
    if (found.empty()) return 0;

    // Numbers go to the uploads from the last found to the first; one that
    // would pass the 32-bit range leaves its section alone.
    std::reverse(found.begin(), found.end());
    std::vector<ReportFileEntry> kept;
    for (ReportFileEntry &entry : found) {
      if (entry.kind == ReportFileEntry::kUpload) {
        if (highest >= std::numeric_limits<int32_t>::max()) continue;
        entry.number = static_cast<int32_t>(++highest);
      }
      kept.push_back(std::move(entry));
    }
    entries_ = std::move(kept);

    // Each changed text rebuilt in one pass over its entries.
    std::vector<Copy> copies(count);
    for (size_t t = 0; t < places.size(); ++t) {
      std::vector<const ReportFileEntry *> mine;
      for (const ReportFileEntry &entry : entries_)
        if (entry.text == t) mine.push_back(&entry);
      if (mine.empty()) continue;
      std::sort(mine.begin(), mine.end(),
                [](const ReportFileEntry *a, const ReportFileEntry *b) { return a->offset < b->offset; });
      const auto [l, a] = places[t];
      const std::string_view old(*TextOf(lists[l]->items[a]));
      std::string rewritten;
      size_t cursor = 0;
      for (const ReportFileEntry *entry : mine) {
        rewritten.append(old.substr(cursor, entry->offset - cursor));
        cursor = entry->offset;
        if (entry->kind == ReportFileEntry::kDelete)
          cursor += entry->length;
        else
          rewritten += "!" + std::to_string(entry->number) + "!";
      }
      rewritten.append(old.substr(cursor));
      if (copies[l].items == nullptr) {
        copies[l].items.reset(new QXActiveLinkActionStruct[lists[l]->count]);
        std::copy(lists[l]->items, lists[l]->items + lists[l]->count, copies[l].items.get());
      }
      std::unique_ptr<char[]> owned(new char[rewritten.size() + 1]);
      std::memcpy(owned.get(), rewritten.c_str(), rewritten.size() + 1);
      *TextOf(copies[l].items[a]) = owned.get();
      texts_.push_back(std::move(owned));
    }
    for (size_t l = 0; l < count; ++l)
      if (copies[l].items != nullptr) lists[l]->items = copies[l].items.get();
    copies_ = std::move(copies);
    return 0;
  } catch (const std::bad_alloc &) {
    ReleaseCopies();
    entries_.clear();
    return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgNoMemory, ""));
  }
}

void ReportFiles::ReleaseCopies() {
  copies_.clear();
  texts_.clear();
}

void ReportFiles::Apply(QXControlStruct *control, const char *name, QXStatusList *status) {
  for (const ReportFileEntry &entry : entries_) {
    if (FirstType(status) >= QX_MSG_ERROR) break;
    QXStatusList own{};
    int32_t result;
    if (entry.kind == ReportFileEntry::kDelete) {
      result = QXDeleteSupportFile(control, kActiveLinkFileType, name, 0,
                                   static_cast<QXInternalId>(entry.number), &own);
    } else {
      FILE *file = OpenReportFile(entry.path, status);
      if (file == nullptr) continue;
      result = QXSetSupportFile(control, kActiveLinkFileType, name, 0,
                                static_cast<QXInternalId>(entry.number), file, &own);
      std::fclose(file);
    }
    if (result >= QX_RETURN_ERROR) {
      for (uint32_t i = 0; i < own.numItems; ++i)
        if (own.statusList[i].messageType >= QX_MSG_ERROR)
          own.statusList[i].messageType = QX_MSG_WARNING;
      result = QX_RETURN_WARNING;
    }
    MergeStatusLists(&own, status, status);
    if (result != 0) AppendStatus(status, QX_MSG_WARNING, kMsgReportFileNotStored, "");
  }
  entries_.clear();
}

}  // namespace workflow
