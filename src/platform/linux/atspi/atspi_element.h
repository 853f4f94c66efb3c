#pragma once

#include <atspi/atspi.h>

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

  Kind kind() const { return kind_; }
  AtspiAccessible* accessible() const { return accessible_; }
  const std::string& text() const { return text_; }
  /// Set for application elements made from a process id.
  std::optional<Pid> applicationPid() const { return pid_; }

  static const AtspiElement* of(const Element& element) {
    return dynamic_cast<const AtspiElement*>(element.get());
  }

 private:
  AtspiElement(Kind kind, AtspiAccessible* accessible, int index, std::string text, std::optional<Pid> pid)
      : kind_(kind), accessible_(accessible), index_(index), text_(std::move(text)), pid_(pid) {}

  Kind kind_;
  AtspiAccessible* accessible_;  // owned reference, or null
  int index_;
  std::string text_;
  std::optional<Pid> pid_;
};

/// The bus name and object path that identify an accessible.
std::string busNameOf(AtspiAccessible* accessible);
std::string pathOf(AtspiAccessible* accessible);

}  // namespace quorvel::platform::linuxdesktop
