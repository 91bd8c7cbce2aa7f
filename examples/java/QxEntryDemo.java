// QxEntryDemo: the example client session through the Java package
// (qxapi.jar) and its native bridge (libqxjni70.so), against a server that
// is already running.
//
//   java -Djava.library.path=LIBDIR -cp qxapi.jar:CLASSES QxEntryDemo \
//        --host NAME [--port N] [--user NAME] [--password-file PATH]
//
// The steps are those of the C example: open a session, read the server's
// version and language, create an entry with an integer field and an
// attachment, read it back, change both fields, delete the entry, show the
// server's error when the deleted entry is read again, close the session.
// The password is the first line of the --password-file, never an argument;
// a file that cannot be read ends the run with one line that names it, and
// one that other users can read gets a warning. After a failed step the
// entry, when made, is deleted on the way out.
// Exit code 0 when every step did what it should, 1 when one failed, 2 on
// wrong usage.
import com.mirovex.qxsys.api.AccessNameID;
import com.mirovex.qxsys.api.AttachmentInfo;
import com.mirovex.qxsys.api.Entry;
import com.mirovex.qxsys.api.EntryID;
import com.mirovex.qxsys.api.EntryItem;
import com.mirovex.qxsys.api.EntryKey;
import com.mirovex.qxsys.api.FieldID;
import com.mirovex.qxsys.api.NameID;
import com.mirovex.qxsys.api.Proxy;
import com.mirovex.qxsys.api.QXException;
import com.mirovex.qxsys.api.QXServerUser;
import com.mirovex.qxsys.api.ServerInfo;
import com.mirovex.qxsys.api.StatusInfo;
import com.mirovex.qxsys.api.Value;
import java.io.BufferedReader;
import java.io.IOException;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFilePermission;
import java.util.Set;

public final class QxEntryDemo {
  static final String FORM = "Demo:Requests";
  static final long COUNT_FIELD = 536870913L; // an integer field
  static final long NOTE_FIELD = 536870920L; // an attachment field
  // Server-information options (QX_SERVER_INFO_VERSION and
  // QX_SERVER_INFO_SERVER_LANGUAGE of qx/api/server.h).
  static final int SERVER_INFO_VERSION = 4;
  static final int SERVER_INFO_SERVER_LANGUAGE = 55;
  // Data types of Value (QX_DATA_TYPE_INTEGER, QX_DATA_TYPE_CHAR,
  // QX_DATA_TYPE_ATTACH).
  static final int DATA_TYPE_INTEGER = 2;
  static final int DATA_TYPE_CHAR = 4;
  static final int DATA_TYPE_ATTACH = 11;

  private QxEntryDemo() {}

  static void usage() {
    System.err.println("usage: QxEntryDemo --host NAME [--port N] [--user NAME] [--password-file PATH]");
    System.exit(2);
  }

  // The password: the first line of the file `name` (empty for an empty
  // file). A file that cannot be read as UTF-8 text ends the run with one
  // line naming it (exit code 2, as for wrong usage).
  static String readPassword(String name) {
    String why;
    try {
      Path path = Paths.get(name);
      String line;
      try (BufferedReader r = Files.newBufferedReader(path, StandardCharsets.UTF_8)) {
        line = r.readLine();
      }
      warnWhenShared(path, name);
      return line != null ? line : "";
    } catch (NoSuchFileException e) {
      why = "no such file";
    } catch (AccessDeniedException e) {
      why = "permission denied";
    } catch (CharacterCodingException e) {
      why = "not UTF-8 text";
    } catch (IOException | InvalidPathException e) {
      why = e.getMessage();
    }
    System.err.println("cannot read the password file " + name + ": " + why);
    System.exit(2);
    return null;
  }

  // A warning when users other than the owner can read the password file.
  static void warnWhenShared(Path path, String name) {
    try {
      if (!Files.isRegularFile(path)) return;
      Set<PosixFilePermission> permissions = Files.getPosixFilePermissions(path);
      if (permissions.contains(PosixFilePermission.GROUP_READ) || permissions.contains(PosixFilePermission.OTHERS_READ))
        System.err.println("warning: other users can read the password file " + name + "; make it private (chmod 600)");
    } catch (IOException | UnsupportedOperationException e) {
      // No permissions to look at: nothing to warn about.
    }
  }

  static void printStatus(StatusInfo[] status) {
    if (status == null) return;
    for (StatusInfo s : status) {
      String text = s.getMessageText() != null ? s.getMessageText() : "";
      String appended = s.getAppendedText() != null ? s.getAppendedText() : "";
      // The kit's own errors repeat the message text at the start of the
      // appended text: then the appended text alone is the full text.
      String full = !text.isEmpty() && appended.startsWith(text) ? appended
          : appended.isEmpty() ? text : text + ": " + appended;
      System.out.println("  status type " + s.getMessageType() + ", message " + s.getMessageNum() + " " + full);
    }
  }

  static void printEntry(Entry entry) {
    for (EntryItem item : entry.getEntryItems()) {
      Value v = item.getValue();
      long field = item.getFieldID().getValue();
      if (v.getType() == DATA_TYPE_INTEGER) {
        System.out.println("  field " + field + " = " + v.getIntValue());
      } else if (v.getType() == DATA_TYPE_CHAR && v.getValue() instanceof String) {
        System.out.println("  field " + field + " = \"" + v.getValue() + "\"");
      } else if (v.getType() == DATA_TYPE_ATTACH && v.getValue() instanceof AttachmentInfo) {
        AttachmentInfo a = (AttachmentInfo) v.getValue();
        byte[] bytes = a.getValueBytes();
        System.out.println("  field " + field + " = attachment \"" + a.getName() + "\", " + a.getOriginalSize()
            + " bytes" + (bytes != null ? ": \"" + new String(bytes, StandardCharsets.UTF_8) + "\"" : ""));
      } else {
        System.out.println("  field " + field + " (data type " + v.getType() + ")");
      }
    }
  }

  // True when the entry read back holds `count` in its count field, looked
  // up by id (a server may return more fields than asked for, in any order);
  // else prints why not.
  static boolean holdsCount(Entry entry, int count) {
    for (EntryItem item : entry.getEntryItems()) {
      if (item.getFieldID().getValue() != COUNT_FIELD) continue;
      Value v = item.getValue();
      if (v.getType() == DATA_TYPE_INTEGER && v.getIntValue() == count) return true;
      System.out.println("  field " + COUNT_FIELD + " of the entry read back does not hold " + count);
      return false;
    }
    System.out.println("  the entry read back lacks field " + COUNT_FIELD);
    return false;
  }

  interface Step {
    void run() throws QXException;
  }

  // Runs one step and prints its result; false when it threw.
  static boolean step(String what, Step call) {
    try {
      call.run();
      System.out.println(what + ": done");
      return true;
    } catch (QXException e) {
      System.out.println(what + ": refused");
      printStatus(e.getLastStatus());
      return false;
    }
  }

  public static void main(String[] args) {
    String host = null, user = "Demo", password = "";
    int port = 0;
    for (int i = 0; i < args.length; i += 2) {
      if (i + 1 >= args.length) usage();
      switch (args[i]) {
        case "--host": host = args[i + 1]; break;
        case "--port":
          try {
            port = Integer.parseInt(args[i + 1]);
          } catch (NumberFormatException e) {
            usage();
          }
          if (port < 1 || port > 65535) usage();
          break;
        case "--user": user = args[i + 1]; break;
        case "--password-file": password = readPassword(args[i + 1]); break;
        default: usage();
      }
    }
    if (host == null) usage();

    Proxy proxy = new Proxy();
    QXServerUser session = new QXServerUser();
    session.m_user = new AccessNameID(user);
    session.m_password = new AccessNameID(password);
    session.m_server = host;
    session.m_charset = "UTF-8";
    System.out.println("open session: " + (proxy.QXInitialization() != 0 ? "done" : "refused"));
    boolean ok = proxy.getSessionId() != 0;
    // Without a port the client asks the portmapper on the host, unless
    // QXTCPPORT names one port for every server.
    final int serverPort = port;
    final String serverName = host;
    if (ok && port != 0)
      ok = step("set server port", () -> proxy.QXSetServerPort(session, new NameID(serverName), serverPort, 0));

    ServerInfo[][] info = {null};
    ok = ok && step("read server information",
        () -> info[0] = proxy.QXGetServerInfo(session, new int[] {SERVER_INFO_VERSION, SERVER_INFO_SERVER_LANGUAGE}));
    if (ok)
      for (ServerInfo i : info[0])
        System.out.println("  option " + i.getOperation() + " = \"" + i.getValue().getValue() + "\"");

    // The attachment goes as bytes; the server receives it compressed.
    byte[] note = "The printer on the third floor jams on every second page.".getBytes(StandardCharsets.UTF_8);
    AttachmentInfo attach = new AttachmentInfo("note.txt", note.length, 0);
    attach.setValue(note);
    Entry entry = new Entry(new NameID(FORM), (EntryID) null, new EntryItem[] {
        new EntryItem(new FieldID(COUNT_FIELD), new Value(1)), new EntryItem(new FieldID(NOTE_FIELD), new Value(attach))});
    ok = ok && step("create entry", () -> proxy.QXCreateEntry(session, entry));
    final boolean created = ok;
    EntryID id = entry.getEntryID();
    if (ok) System.out.println("  new entry id " + id.getValue());

    Entry got = new Entry();
    ok = ok && step("read entry", () -> proxy.QXGetEntry(session, new EntryKey(new NameID(FORM), id), null, got));
    if (ok) {
      printEntry(got);
      ok = holdsCount(got, 1);
    }

    byte[] changedNote = "Fixed: the paper guide was bent.".getBytes(StandardCharsets.UTF_8);
    AttachmentInfo changedAttach = new AttachmentInfo("note.txt", changedNote.length, 0);
    changedAttach.setValue(changedNote);
    Entry change = new Entry(new NameID(FORM), id, new EntryItem[] {
        new EntryItem(new FieldID(COUNT_FIELD), new Value(2)), new EntryItem(new FieldID(NOTE_FIELD), new Value(changedAttach))});
    ok = ok && step("change entry", () -> proxy.QXSetEntry(session, change, null, 0));
    Entry again = new Entry();
    ok = ok && step("read entry", () -> proxy.QXGetEntry(session, new EntryKey(new NameID(FORM), id), null, again));
    if (ok) {
      printEntry(again);
      ok = holdsCount(again, 2);
    }

    if (created && !ok) {
      // A step failed after the entry was made: delete it on the way out.
      step("delete entry after the failed step", () -> proxy.QXDeleteEntry(session, new EntryKey(new NameID(FORM), id)));
    } else if (ok) {
      ok = step("delete entry", () -> proxy.QXDeleteEntry(session, new EntryKey(new NameID(FORM), id)));
      // Read once more: the server no longer knows the entry, and says so.
      if (ok && step("read deleted entry",
          () -> proxy.QXGetEntry(session, new EntryKey(new NameID(FORM), id), null, new Entry()))) {
        System.out.println("  the deleted entry can still be read");
        ok = false;
      }
    }

    if (proxy.getSessionId() != 0) {
      try {
        proxy.QXTermination(session);
        System.out.println("close session: done");
      } catch (QXException e) {
        System.out.println("close session: refused");
        printStatus(e.getLastStatus());
      }
    }
    System.out.println(ok ? "done" : "FAILED");
    System.exit(ok ? 0 : 1);
  }
}
