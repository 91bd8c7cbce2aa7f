/* The example client session in plain C99 (see entry_session.h). */
#define _POSIX_C_SOURCE 200809L /* fileno, fstat */
#include "entry_session.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "qx/api/entry.h"
#include "qx/api/server.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"

#define FORM "Demo:Requests"
#define COUNT_FIELD 536870913u /* an integer field */
#define NOTE_FIELD 536870920u  /* an attachment field */

/* Reads the password: the first line of `path`, without its line end. An
 * empty file is an empty password, but a file that cannot be read (a
 * directory, say) is refused: a failed read is no empty line. A password
 * file that others may read gets a warning, as its password is meant for its
 * owner alone. */
static int read_password(const char *path, char *password, size_t size) {
  char line[256];
  struct stat st;
  int failed, error, shared;
  FILE *file = fopen(path, "r");
  if (file == NULL) {
    fprintf(stderr, "cannot read the password file %s: %s\n", path, strerror(errno));
    return 0;
  }
  shared = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
  errno = 0;
  if (fgets(line, sizeof line, file) == NULL) line[0] = '\0';
  failed = ferror(file);
  error = errno;
  fclose(file);
  if (failed) {
    fprintf(stderr, "cannot read the password file %s: %s\n", path,
            error != 0 ? strerror(error) : "read error");
    memset(line, 0, sizeof line);
    return 0;
  }
  if (shared)
    fprintf(stderr, "warning: other users can read the password file %s; make it private (chmod 600)\n",
            path);
  line[strcspn(line, "\r\n")] = '\0';
  if (strlen(line) >= size) {
    fprintf(stderr, "the password in %s is longer than %u characters\n", path, (unsigned)(size - 1));
    memset(line, 0, sizeof line);
    return 0;
  }
  strcpy(password, line);
  memset(line, 0, sizeof line);
  return 1;
}

int entry_session_parse(int argc, char **argv, struct entry_session_options *options) {
  int i;
  memset(options, 0, sizeof *options);
  options->user = "Demo";
  /* Every option takes a value. */
  for (i = 1; i < argc; i += 2) {
    const char *value = i + 1 < argc ? argv[i + 1] : NULL;
    if (value == NULL) {
      fprintf(stderr, "%s needs a value\n", argv[i]);
      return 0;
    }
    if (strcmp(argv[i], "--host") == 0 && *value != '\0' && strlen(value) < sizeof(QXServerName)) {
      options->host = value;
    } else if (strcmp(argv[i], "--port") == 0) {
      char *end = NULL;
      long port = strtol(value, &end, 10);
      if (*value == '\0' || *end != '\0' || port < 1 || port > 65535) {
        fprintf(stderr, "--port takes a number from 1 to 65535\n");
        return 0;
      }
      options->port = (int)port;
    } else if (strcmp(argv[i], "--user") == 0 && strlen(value) < sizeof(((QXControlStruct *)0)->user)) {
      options->user = value;
    } else if (strcmp(argv[i], "--password-file") == 0) {
      if (!read_password(value, options->password, sizeof options->password)) return 0;
    } else if (strcmp(argv[i], "--server") == 0) {
      options->server_program = value;
    } else {
      fprintf(stderr, "unknown or bad option %s\n", argv[i]);
      return 0;
    }
  }
  return 1;
}

/* Prints the status entries of a call and empties the list; true when the
 * call's result was not an error. The kit's own errors repeat the message
 * text at the start of their appended text: then the appended text alone
 * is the entry's full text. */
static int report(const char *what, int result, QXStatusList *status) {
  uint32_t i;
  printf("%s: result %d\n", what, result);
  for (i = 0; i < status->numItems; ++i) {
    const QXStatusStruct *s = &status->statusList[i];
    const char *text = s->messageText != NULL ? s->messageText : "";
    const char *appended = s->appendedText != NULL ? s->appendedText : "";
    printf("  status type %u, message %d ", (unsigned)s->messageType, (int)s->messageNum);
    if (*text != '\0' && strncmp(appended, text, strlen(text)) == 0)
      printf("%s\n", appended);
    else
      printf("%s%s%s\n", text, *appended != '\0' ? ": " : "", appended);
  }
  FreeQXStatusList(status, 0);
  return result < QX_RETURN_ERROR;
}

static void print_values(const QXFieldValueList *values) {
  uint32_t i;
  for (i = 0; i < values->count; ++i) {
    const QXFieldValueStruct *item = &values->items[i];
    if (item->value.dataType == QX_DATA_TYPE_INTEGER) {
      printf("  field %u = %d\n", (unsigned)item->fieldId, (int)item->value.value.integerValue);
    } else if (item->value.dataType == QX_DATA_TYPE_CHAR && item->value.value.text != NULL) {
      printf("  field %u = \"%s\"\n", (unsigned)item->fieldId, item->value.value.text);
    } else if (item->value.dataType == QX_DATA_TYPE_ATTACH && item->value.value.attachment != NULL) {
      const QXAttachStruct *a = item->value.value.attachment;
      printf("  field %u = attachment \"%s\", %d bytes", (unsigned)item->fieldId,
             a->name != NULL ? a->name : "", (int)a->originalSize);
      if (a->location.locationType == QX_LOC_BUFFER && a->location.u.buf.buffer != NULL)
        printf(": \"%.*s\"", (int)a->location.u.buf.bufferSize, (const char *)a->location.u.buf.buffer);
      printf("\n");
    } else {
      printf("  field %u (data type %u)\n", (unsigned)item->fieldId, (unsigned)item->value.dataType);
    }
  }
}

/* A field value of `type`; the caller fills in the value itself. */
static QXFieldValueStruct field_value(uint32_t field, uint32_t type) {
  QXFieldValueStruct item;
  memset(&item, 0, sizeof item);
  item.fieldId = field;
  item.value.dataType = type;
  return item;
}

/* The value of `field` in `values`, or NULL. A server may return more fields
 * than were asked for, in any order: look them up by id. */
static const QXValueStruct *value_of(const QXFieldValueList *values, uint32_t field) {
  uint32_t i;
  for (i = 0; i < values->count; ++i)
    if (values->items[i].fieldId == field) return &values->items[i].value;
  return NULL;
}

/* Reads the entry back and prints it; true when the read succeeded and the
 * count field holds `count`, else prints why not. */
static int read_back(QXControlStruct *control, QXEntryIdList *ids, int32_t count) {
  QXStatusList status = {0, NULL};
  QXFieldValueList got = {0, NULL};
  const QXValueStruct *value;
  int ok = report("read entry", QXGetEntry(control, FORM, ids, NULL, &got, &status), &status);
  if (ok) {
    print_values(&got);
    value = value_of(&got, COUNT_FIELD);
    if (value == NULL) {
      printf("  the entry read back lacks field %u\n", (unsigned)COUNT_FIELD);
      ok = 0;
    } else if (value->dataType != QX_DATA_TYPE_INTEGER || value->value.integerValue != count) {
      printf("  field %u of the entry read back does not hold %d\n", (unsigned)COUNT_FIELD, (int)count);
      ok = 0;
    }
  }
  FreeQXFieldValueList(&got, 0);
  return ok;
}

/* Writes `text` to the file `path`; true when it did. */
static int write_file(const char *path, const char *text) {
  FILE *file = fopen(path, "wb");
  int ok = file != NULL && fputs(text, file) >= 0;
  if (file != NULL) ok = fclose(file) == 0 && ok;
  return ok;
}

/* The steps on an open session, the attachment read from the file
 * `note_path`; true when each did what it should. The first step that fails
 * ends them; when the entry was made by then, it is deleted on the way out,
 * so that a failed run leaves nothing behind on the server. */
static int entry_steps(QXControlStruct *control, char *note_path) {
  static char changed_note[] = "Fixed: the paper guide was bent.";
  QXStatusList status = {0, NULL};
  uint32_t option_ids[] = {QX_SERVER_INFO_VERSION, QX_SERVER_INFO_SERVER_LANGUAGE};
  QXServerInfoRequestList request = {2, option_ids};
  QXServerInfoList info = {0, NULL};
  QXAttachStruct attach;
  QXFieldValueStruct items[2];
  QXFieldValueList values = {2, items};
  QXFieldValueList got = {0, NULL};
  QXEntryId id = "";
  QXEntryIdList ids = {1, &id};
  uint32_t i;
  int ok, result;

  if (!report("read server information", QXGetServerInfo(control, &request, &info, &status), &status))
    return 0;
  for (i = 0; i < info.count; ++i)
    if (info.items[i].value.dataType == QX_DATA_TYPE_CHAR)
      printf("  option %u = \"%s\"\n", (unsigned)info.items[i].operation, info.items[i].value.value.text);
  FreeQXServerInfoList(&info, 0);

  /* The attachment comes from the file; the server receives it compressed. */
  memset(&attach, 0, sizeof attach);
  attach.name = "note.txt";
  attach.location.locationType = QX_LOC_FILENAME;
  attach.location.u.fileName = note_path;
  items[0] = field_value(COUNT_FIELD, QX_DATA_TYPE_INTEGER);
  items[0].value.value.integerValue = 1;
  items[1] = field_value(NOTE_FIELD, QX_DATA_TYPE_ATTACH);
  items[1].value.value.attachment = &attach;
  if (!report("create entry", QXCreateEntry(control, FORM, &values, id, &status), &status)) return 0;
  printf("  new entry id %s\n", id);

  ok = read_back(control, &ids, 1);
  if (ok) {
    /* Changed: the count, and the attachment from a buffer this time. */
    items[0].value.value.integerValue = 2;
    attach.location.locationType = QX_LOC_BUFFER;
    attach.location.u.buf.buffer = (unsigned char *)changed_note;
    attach.location.u.buf.bufferSize = (uint32_t)strlen(changed_note);
    attach.originalSize = (int32_t)strlen(changed_note);
    ok = report("change entry", QXSetEntry(control, FORM, &ids, &values, 0, 0, &status), &status);
  }
  if (ok) ok = read_back(control, &ids, 2);
  if (!ok) {
    report("delete entry after the failed step", QXDeleteEntry(control, FORM, &ids, 0, &status), &status);
    return 0;
  }

  if (!report("delete entry", QXDeleteEntry(control, FORM, &ids, 0, &status), &status)) return 0;
  /* Read once more: the server no longer knows the entry, and says so. */
  result = QXGetEntry(control, FORM, &ids, NULL, &got, &status);
  report("read deleted entry", result, &status);
  FreeQXFieldValueList(&got, 0);
  if (result < QX_RETURN_ERROR) printf("  the deleted entry can still be read\n");
  return result == QX_RETURN_ERROR;
}

int entry_session_run(const struct entry_session_options *options) {
  QXControlStruct control;
  QXStatusList status = {0, NULL};
  int ok;
  memset(&control, 0, sizeof control);
  strcpy(control.user, options->user);
  strcpy(control.password, options->password);
  strcpy(control.server, options->host);
  strcpy(control.charset, "UTF-8");
  ok = report("open session", QXInitialization(&control, &status), &status);
  /* Without a port the client asks the portmapper on the server's host,
   * unless QXTCPPORT names one port for every server. */
  if (ok && options->port != 0)
    ok = report("set server port", QXSetServerPort(&control, options->host, options->port, 0, &status),
                &status);
  if (ok) {
    char note_path[4096];
    snprintf(note_path, sizeof note_path, "%s/note.txt", options->work_dir != NULL ? options->work_dir : ".");
    ok = write_file(note_path, "The printer on the third floor jams on every second page.");
    if (!ok) printf("cannot write the attachment file %s\n", note_path);
    if (ok) ok = entry_steps(&control, note_path);
    remove(note_path);
  }
  if (control.sessionId != 0) report("close session", QXTermination(&control, &status), &status);
  memset(control.password, 0, sizeof control.password);
  return ok;
}
