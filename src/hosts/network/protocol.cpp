/*
 * Joins the greeting word, network version and replay behaviour, so changing any changes the text.
 */
#include "network/protocol.h"

#include "hosting/replay_file.h"

namespace moonbarr {

std::string Greeting() {
  return std::string(kGreetingWord) + " " + std::to_string(kNetworkVersion) + " behaviour " +
         std::to_string(kReplayBehaviour);
}

}  // namespace moonbarr
