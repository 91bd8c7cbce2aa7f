/* The example client session, in plain C99: the part that qxentry_demo_c and
 * qxentry_demo share. */
#ifndef QX_EXAMPLES_ENTRY_SESSION_H
#define QX_EXAMPLES_ENTRY_SESSION_H

#ifdef __cplusplus
extern "C" {
#endif

/* The command line of the examples:
 *   --host NAME           the server's host (none: qxentry_demo starts the
 *                         loopback test server; qxentry_demo_c refuses)
 *   --port N              its TCP port (QXSetServerPort); without it the
 *                         port comes from QXTCPPORT or the portmapper
 *   --user NAME           the login name (default "Demo")
 *   --password-file PATH  the password: the first line of that file
 *                         (default: no password). Never on the command line,
 *                         where every user of the machine can read it. A
 *                         file that cannot be read is refused; one that
 *                         other users can read gets a warning.
 *   --server PATH         (qxentry_demo only) the test-server program */
struct entry_session_options {
  const char *host;
  int port;
  const char *user;
  char password[31];
  const char *server_program;
  const char *work_dir; /* where the attachment file is written */
};

/* Fills `options` from the command line; prints the reason and returns 0
 * when it is wrong, else 1. */
int entry_session_parse(int argc, char **argv, struct entry_session_options *options);

/* The session: opens it, reads the server's version and language, creates
 * an entry with an integer field and an attachment read from a file, reads
 * it back, changes both fields, deletes the entry, shows the server's error
 * when the deleted entry is read again, and closes the session, printing
 * each step and why one failed. A failed step ends the steps; the entry, when
 * made, is then deleted. Returns 1 when every step did what it should, else
 * 0. */
int entry_session_run(const struct entry_session_options *options);

#ifdef __cplusplus
}
#endif

#endif
