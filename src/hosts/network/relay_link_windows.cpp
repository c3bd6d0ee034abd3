// The Windows build has no Boost.Beast or OpenSSL yet: a Windows player plays directly.
#include "network/relay_link.h"

namespace moonbarr {

std::unique_ptr<LineLink> ConnectRelay(const RelayUrl&, const StopCheck&, std::string& error) {
  error =
      "playing through a relay is not in the Windows build yet; play directly (--host, "
      "--join HOST:PORT)";
  return nullptr;
}

}  // namespace moonbarr
