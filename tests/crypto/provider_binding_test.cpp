// Binding the outside encryption library by ordinal. Each case runs this
// program again in a child process, because binding happens once per process
// and the loader's search path is fixed at start: with a stand-in library on
// the loader's path, with one that lacks an ordinal, and with a copy of this
// program placed beside the stand-in (found in the program's own directory).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "qxcrypto/encrypt_provider.h"
#include "subprocess.h"

using namespace qx::crypto;

namespace {

const std::string kFull = std::string(QX_BINARY_DIR) + "/testlib/full";
const std::string kPartial = std::string(QX_BINARY_DIR) + "/testlib/partial";

int RunChild(const std::string &program, const std::string &test, const std::string &libraryPath) {
  std::vector<std::string> env = {"QX_BINDING_CHILD=1"};
  if (!libraryPath.empty()) env.push_back("LD_LIBRARY_PATH=" + libraryPath);
  return qxtest::RunChildTest(program, "BindingChild." + test, env);
}

bool CopyFile(const std::string &from, const std::string &to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  return in && out && chmod(to.c_str(), 0700) == 0;
}

class BindingChild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("QX_BINDING_CHILD")) GTEST_SKIP() << "runs in a child process";
  }
};

TEST_F(BindingChild, Bound) {
  ASSERT_EQ(0, LoadEncryptProvider());
  EXPECT_EQ(1, EncryptProviderBoundFromLibrary());
  const QXEncryptProvider *t = CurrentEncryptProvider();
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(1, t->boundFromLibrary);
  int32_t keyAlgorithm = 0, dataAlgorithm = 0;
  EXPECT_EQ(0, t->ProviderGetCapabilities(&keyAlgorithm, &dataAlgorithm));
  EXPECT_EQ(77, keyAlgorithm);
  EXPECT_EQ(78, dataAlgorithm);
  EXPECT_EQ(1, ProviderCheckKeyAlgorithm(77) & 0xFF);
  EXPECT_EQ(1, ProviderCheckDataAlgorithm(78) & 0xFF);
  EXPECT_EQ(1, t->ProviderTestValue(78) & 0xFF);
  uint8_t random[4] = {};
  EXPECT_EQ(0, ProviderRandomBytes(nullptr, 4, random));
  EXPECT_EQ(0x5A, random[3]);
  uint8_t data[3] = {1, 2, 3};
  uint8_t *out = nullptr;
  uint32_t n = 0;
  ASSERT_EQ(0, ProviderEncrypt(nullptr, nullptr, data, 3, &out, &n));
  EXPECT_EQ(3u, n);
  EXPECT_EQ(0x59, out[2]);
  std::free(out);
  // Bound once: later calls neither reload nor let the built-in table in.
  EXPECT_EQ(0, LoadEncryptProvider());
  InstallBuiltinEncryptProvider();
  EXPECT_EQ(t, CurrentEncryptProvider());
}

TEST_F(BindingChild, Incomplete) {
  InstallBuiltinEncryptProvider();
  const QXEncryptProvider *before = CurrentEncryptProvider();
  ASSERT_EQ(&BuiltinEncryptProvider(), before);
  EXPECT_EQ(QX_CRYPTO_PROVIDER_INCOMPLETE, LoadEncryptProvider());
  EXPECT_EQ(0, EncryptProviderBoundFromLibrary());
  EXPECT_EQ(before, CurrentEncryptProvider());
  // The library was unloaded again.
  EXPECT_EQ(nullptr, dlopen((kPartial + "/libqxencrypt70.so").c_str(), RTLD_NOW | RTLD_NOLOAD));
  // Unbound, so the next session start tries again.
  EXPECT_EQ(QX_CRYPTO_PROVIDER_INCOMPLETE, LoadEncryptProvider());
  EXPECT_EQ(1, ProviderCheckKeyAlgorithm(4) & 0xFF);
}

TEST(ProviderBinding, AbsentLibraryLeavesTheBuiltinProvider) {
  if (std::getenv("QX_BINDING_CHILD")) GTEST_SKIP();
  EXPECT_EQ(nullptr, CurrentEncryptProvider());
  uint8_t byte = 0;
  EXPECT_EQ(QX_CRYPTO_FAILED, ProviderRandomBytes(nullptr, 1, &byte));  // nothing published yet
  ASSERT_EQ(0, LoadEncryptProvider());
  EXPECT_EQ(0, EncryptProviderBoundFromLibrary());
  InstallBuiltinEncryptProvider();
  ASSERT_EQ(&BuiltinEncryptProvider(), CurrentEncryptProvider());
  EXPECT_EQ(1, ProviderCheckKeyAlgorithm(4) & 0xFF);
  EXPECT_EQ(1, ProviderCheckDataAlgorithm(1) & 0xFF);
  EXPECT_EQ(0, ProviderCheckDataAlgorithm(78) & 0xFF);
  ProviderState state;
  EXPECT_EQ(0, ProviderInit(&state));
  EXPECT_EQ(0, ProviderTerm(&state));
}

TEST(ProviderBinding, BindsFromTheLoaderPath) {
  if (std::getenv("QX_BINDING_CHILD")) GTEST_SKIP();
  EXPECT_EQ(0, RunChild("", "Bound", kFull));
}

TEST(ProviderBinding, MissingOrdinalGives9011AndUnloads) {
  if (std::getenv("QX_BINDING_CHILD")) GTEST_SKIP();
  EXPECT_EQ(0, RunChild("", "Incomplete", kPartial));
}

TEST(ProviderBinding, FoundBesideTheModuleThatBindsIt) {
  if (std::getenv("QX_BINDING_CHILD")) GTEST_SKIP();
  char dir[] = "/tmp/qxbindXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  std::string program = std::string(dir) + "/binding_test", library = std::string(dir) + "/libqxencrypt70.so";
  ASSERT_TRUE(CopyFile(qxtest::SelfPath(), program));
  ASSERT_TRUE(CopyFile(kFull + "/libqxencrypt70.so", library));
  EXPECT_EQ(0, RunChild(program, "Bound", ""));
  unlink(program.c_str());
  unlink(library.c_str());
  rmdir(dir);
}

}  // namespace
