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
