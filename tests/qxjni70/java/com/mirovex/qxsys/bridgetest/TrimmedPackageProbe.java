package com.mirovex.qxsys.bridgetest;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.util.jar.JarFile;
import java.util.zip.ZipEntry;

// Loads the bridge once per class named on the command line, each time
// through a class loader that serves the package's jar without that class
// (as a copy of the jar with the class removed would) and the test classes.
// A VM binds a native library to one class loader, so every load takes its
// own copy of the library. Prints one line per class: "<class> loaded
// <text of message 161>" or "<class> refused: <reason>".
//   TrimmedPackageProbe <jar> <test classes dir> <library> <work dir> <class...>
public final class TrimmedPackageProbe {
  static final String PACKAGE = "com.mirovex.qxsys.api.";

  // Classes of the package jar, but `removed`, and of the test classes; the
  // bridge (that the package's classes load by name) from `library`.
  static final class TrimmedLoader extends ClassLoader {
    final JarFile jar;
    final Path testClasses;
    final String removed;
    final Path library;

    TrimmedLoader(JarFile jar, Path testClasses, String removed, Path library) {
      super(ClassLoader.getPlatformClassLoader());
      this.jar = jar;
      this.testClasses = testClasses;
      this.removed = removed;
      this.library = library;
    }

    @Override
    protected String findLibrary(String name) {
      return name.equals("qxjni70") ? library.toString() : null;
    }

    @Override
    protected Class<?> findClass(String name) throws ClassNotFoundException {
      if (name.equals(removed)) throw new ClassNotFoundException(name);
      String path = name.replace('.', '/') + ".class";
      try {
        byte[] bytes = null;
        ZipEntry entry = jar.getEntry(path);
        if (entry != null) {
          try (InputStream in = jar.getInputStream(entry)) {
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            in.transferTo(out);
            bytes = out.toByteArray();
          }
        } else if (Files.exists(testClasses.resolve(path))) {
          bytes = Files.readAllBytes(testClasses.resolve(path));
        }
        if (bytes == null) throw new ClassNotFoundException(name);
        return defineClass(name, bytes, 0, bytes.length);
      } catch (IOException e) {
        throw new ClassNotFoundException(name, e);
      }
    }
  }

  public static void main(String[] args) throws Exception {
    Path testClasses = Paths.get(args[1]);
    Path library = Paths.get(args[2]);
    Path work = Paths.get(args[3]);
    try (JarFile jar = new JarFile(args[0])) {
      for (int i = 4; i < args.length; ++i) {
        Path copy = work.resolve("trimmed-" + args[i]).resolve(library.getFileName());
        Files.createDirectories(copy.getParent());
        Files.copy(library, copy, StandardCopyOption.REPLACE_EXISTING);
        ClassLoader loader = new TrimmedLoader(jar, testClasses, PACKAGE + args[i], copy);
        Class<?> inside = loader.loadClass("com.mirovex.qxsys.bridgetest.TrimmedPackageProbeInside");
        Object said = inside.getMethod("run", String.class).invoke(null, copy.toString());
        System.out.println(args[i] + " " + said);
      }
    }
  }
}
