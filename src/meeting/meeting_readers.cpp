#include "meeting/meeting_readers.h"

#include "common/tunables.h"

namespace quorvel {

MeetingReaders::MeetingReaders(platform::Platform& platform, const Vocabulary& vocabulary, MeetingIdentity identity,
                               LineOutput& output)
    : platform(platform),
      vocabulary(vocabulary),
      identity(std::move(identity)),
      output(output),
      access(platform.accessibility),
      search(access, tunables::MAX_DEPTH),
      captions(output, tunables::SEEN_CAP),
      enhanced(access),
      meetWindows(access, platform.workspace, vocabulary, this->identity, enhanced, observed),
      meetMic(access, vocabulary, output),
      meetCaptions(access, vocabulary, output, captions, meetMic),
      teamsWindows(access, search, platform.workspace, vocabulary, output, enhanced, observed),
      teamsCaptions(access, vocabulary, output, captions),
      teamsMic(access, search, vocabulary, output) {}

}  // namespace quorvel
