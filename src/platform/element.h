#pragma once

#include <cstddef>
#include <memory>

namespace quorvel::platform {

/// One user-interface element of another process, as the platform knows it.
/// Backends derive from this; the logic only ever compares and passes them on.
class ElementObject {
 public:
  virtual ~ElementObject() = default;
  /// True when both denote the same element of the same application.
  virtual bool sameElement(const ElementObject& other) const = 0;
  /// Equal for elements that are the same element (sameElement).
  virtual std::size_t identityHash() const = 0;
  /// The same element, carrying the same: what a cache of reads compares (a
  /// run of text stays the same element when its text changes).
  virtual bool sameContent(const ElementObject& other) const { return sameElement(other); }
};

/// Shared reference to an element. Holding one keeps the reference valid; the
/// element itself may go away, and reads on a stale handle then fail.
/// An empty handle stands for "absent".
class Element {
 public:
  Element() = default;
  explicit Element(std::shared_ptr<const ElementObject> object) : object_(std::move(object)) {}

  explicit operator bool() const { return object_ != nullptr; }
  const ElementObject* get() const { return object_.get(); }

  /// Equality means "denotes the same element", not handle identity.
  friend bool operator==(const Element& a, const Element& b) {
    if (!a.object_ || !b.object_) return !a.object_ && !b.object_;
    return a.object_ == b.object_ || a.object_->sameElement(*b.object_);
  }

 private:
  std::shared_ptr<const ElementObject> object_;
};

/// Hash for sets of elements under "denotes the same element".
struct ElementHash {
  std::size_t operator()(const Element& element) const {
    return element ? element.get()->identityHash() : 0;
  }
};

}  // namespace quorvel::platform
