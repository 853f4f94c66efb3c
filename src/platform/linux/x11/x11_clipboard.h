#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/clipboard.h"
#include "platform/linux/x11/x11_connection.h"

namespace quorvel::platform::linuxdesktop {

/// The CLIPBOARD selection, owned and served by this process for as long as
/// nobody else takes it: UTF-8 text under the usual text targets, marked as a
/// secret for clipboard managers when asked to conceal it. Main thread.
class X11Clipboard : public Clipboard {
 public:
  void prepareForNewContents(bool currentHostOnly) override;
  bool setString(std::string_view text) override;
  bool setData(std::string_view data, std::string_view type) override;
  bool offerAsPrimary() override;
  std::optional<std::uint64_t> textReads() override { return textReads_; }

 private:
  bool connect();
  void readEvents();
  void answer(const XSelectionRequestEvent& request);
  bool serve(const XSelectionRequestEvent& request, Atom property);

  std::unique_ptr<XConnection> x_;
  bool owned_ = false;
  bool primaryOwned_ = false;  // PRIMARY serves the same content
  std::uint64_t textReads_ = 0;
  Time ownedSince_ = CurrentTime;
  std::string text_;
  bool secret_ = false;
  std::map<std::string, std::string> extra_;  // further types as X targets
};

}  // namespace quorvel::platform::linuxdesktop
