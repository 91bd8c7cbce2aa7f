#!/usr/bin/env bash
# Installs the Debian 12 packages the kit builds, tests and runs with.
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  build-essential cmake pkg-config python3 \
  zlib1g-dev libdeflate-dev libssl-dev openssl libicu-dev libtirpc-dev rpcbind \
  libxerces-c-dev libxalan-c-dev libxml2-utils \
  openjdk-17-jdk-headless junit4 \
  libgtest-dev libgmock-dev googletest libbenchmark-dev \
  libc-bin locales rpcsvc-proto iproute2 util-linux \
  clang libclang-rt-14-dev
# The locales the class library's tests also run under (C.UTF-8 comes with
# the C library): en_US.UTF-8 and the Latin-1 en_US and fr_FR, and the
# UTF-8 French, German, Russian and Japanese ones, whose regional texts the
# ANSI code page cannot all hold.
for line in "en_US.UTF-8 UTF-8" "en_US ISO-8859-1" "fr_FR ISO-8859-1" \
    "fr_FR.UTF-8 UTF-8" "de_DE.UTF-8 UTF-8" "ru_RU.UTF-8 UTF-8" "ja_JP.UTF-8 UTF-8"; do
  grep -qx "$line" /etc/locale.gen || echo "$line" | $SUDO tee -a /etc/locale.gen >/dev/null
done
$SUDO locale-gen
