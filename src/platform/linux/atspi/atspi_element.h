#pragma once

#include <atspi/atspi.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/element.h"
#include "platform/pid.h"

namespace quorvel::platform::linuxdesktop {

/// An element of the AT-SPI desktop: an accessible object, one run of text
/// between a container's child objects (shown as a static text, as macOS
/// shows a page's text nodes), the system-wide element, or an application
/// that is not (or no longer) on the desktop.
class AtspiElement : public ElementObject {
 public:
  enum class Kind { SystemWide, Accessible, TextRun, Missing };

  /// Takes over one reference of `accessible`.
  static Element adopt(AtspiAccessible* accessible, std::optional<Pid> applicationPid = std::nullopt);
  static Element textRun(AtspiAccessible* container, int index, std::string text);
  static Element systemWide();
  static Element missingApplication(Pid pid);

  ~AtspiElement() override;
  AtspiElement(const AtspiElement&) = delete;
  AtspiElement& operator=(const AtspiElement&) = delete;

  /// Same element: the same object path on the same bus connection.
  bool sameElement(const ElementObject& other) const override;
  std::size_t identityHash() const override;
  /// A text run also by its text.
  bool sameContent(const ElementObject& other) const override;

  Kind kind() const { return extra_ ? extra_->kind : Kind::Accessible; }
  AtspiAccessible* accessible() const { return accessible_; }
  /// A text run's text (empty for any other kind).
  const std::string& text() const;
  /// Set for application elements made from a process id.
  std::optional<Pid> applicationPid() const { return extra_ ? extra_->pid : std::nullopt; }

  static const AtspiElement* of(const Element& element) {
    return dynamic_cast<const AtspiElement*>(element.get());
  }

 private:
  struct Made;  // gives make_shared the constructor: one allocation per handle
  /// What handles other than a page's plain elements carry.
  struct Extra {
    Kind kind;
    int index;  // a text run's place among its container's children
    std::optional<Pid> pid;
    std::string text;
  };
  AtspiElement(Kind kind, AtspiAccessible* accessible, int index, std::string text, std::optional<Pid> pid)
      : accessible_(accessible) {
    if (kind != Kind::Accessible || pid || index != 0 || !text.empty()) {
      extra_ = std::make_unique<const Extra>(Extra{kind, index, pid, std::move(text)});
    }
  }
  static Element make(Kind kind, AtspiAccessible* accessible, int index, std::string text, std::optional<Pid> pid);

  // A page holds tens of thousands of these: two pointers, the rest apart.
  AtspiAccessible* accessible_;  // owned reference, or null
  std::unique_ptr<const Extra> extra_;  // null for a plain accessible
};

/// The bus name and object path that identify an accessible.
std::string busNameOf(AtspiAccessible* accessible);
std::string pathOf(AtspiAccessible* accessible);

}  // namespace quorvel::platform::linuxdesktop
