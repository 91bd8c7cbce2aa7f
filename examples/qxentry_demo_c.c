/* qxentry_demo_c: the example client session in plain C99, against a server
 * that is already running.
 *
 *   qxentry_demo_c --host NAME [--port N] [--user NAME] [--password-file PATH]
 *
 * Exit code 0 when every step did what it should, 1 when one failed, 2 on
 * wrong usage. */
#define _XOPEN_SOURCE 700 /* mkdtemp */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "entry_session.h"

int main(int argc, char **argv) {
  struct entry_session_options options;
  const char *tmp = getenv("TMPDIR");
  char work[4096];
  int ok;
  if (!entry_session_parse(argc, argv, &options) || options.host == NULL ||
      options.server_program != NULL) {
    fprintf(stderr, "usage: %s --host NAME [--port N] [--user NAME] [--password-file PATH]\n", argv[0]);
    return 2;
  }
  /* The attachment file lives in a directory of its own for the run. */
  snprintf(work, sizeof work, "%s/qxentry_demo_c.XXXXXX", tmp != NULL && *tmp != '\0' ? tmp : "/tmp");
  if (mkdtemp(work) == NULL) {
    fprintf(stderr, "cannot make a temporary directory\n");
    return 1;
  }
  options.work_dir = work;
  ok = entry_session_run(&options);
  rmdir(work);
  printf("%s\n", ok ? "done" : "FAILED");
  return ok ? 0 : 1;
}
