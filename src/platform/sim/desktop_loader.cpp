#include "platform/sim/desktop_loader.h"

#include <cmath>
#include <fstream>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>

#include "platform/roles.h"

namespace quorvel::sim {
namespace {

using nlohmann::json;

struct DescriptionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw DescriptionError(where + ": " + what);
}

/// Limits that keep a description from costing more than a test desktop
/// should: nesting (each element level is two JSON levels), elements in all.
constexpr int maxNesting = 400;
constexpr std::size_t maxElements = 200000;
constexpr std::size_t maxDescriptionBytes = 64u << 20;

/// Builds the JSON value of a description (nlohmann's plain DOM builder, linear
/// in the input) while keeping track of where it is, so that a nesting beyond
/// the limit and every syntax or number error are named by their place.
class PlacedParser {
 public:
  explicit PlacedParser(json& root) : dom_(root, /*allow_exceptions=*/true) {}

  bool null() { return value() && dom_.null(); }
  bool boolean(bool v) { return value() && dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return value() && dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return value() && dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) { return value() && dom_.number_float(v, s); }
  bool string(json::string_t& v) { return value() && dom_.string(v); }
  bool binary(json::binary_t& v) { return value() && dom_.binary(v); }
  bool start_object(std::size_t n) { return open(false) && dom_.start_object(n); }
  bool key(json::string_t& k) {
    frames_.back().key = k;
    return dom_.key(k);
  }
  bool end_object() {
    frames_.pop_back();
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return open(true) && dom_.start_array(n); }
  bool end_array() {
    frames_.pop_back();
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    std::string what = error.what();
    if (auto end = what.find("] "); what.rfind("[json.exception.", 0) == 0 && end != std::string::npos) {
      what.erase(0, end + 2);
    }
    fail(place(true), what);
  }

 private:
  struct Frame {
    bool array;
    std::size_t items = 0;  // elements started so far (arrays)
    std::string key;        // the key being read (objects)
  };

  bool value() {
    if (!frames_.empty() && frames_.back().array) ++frames_.back().items;
    return true;
  }
  bool open(bool array) {
    value();
    if (frames_.size() >= static_cast<std::size_t>(maxNesting)) {
      fail(place(false), "nested deeper than " + std::to_string(maxNesting) + " levels");
    }
    frames_.push_back({array, 0, {}});
    return true;
  }
  /// Where the parser is: `applications[0].windows[1].AXTitle`; `failing`
  /// names the array element being read rather than the last one done.
  std::string place(bool failing) const {
    std::string at;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      if (f.array) {
        std::size_t items = f.items + (i + 1 == frames_.size() && failing ? 1 : 0);
        if (items > 0) at += "[" + std::to_string(items - 1) + "]";
      } else if (!f.key.empty()) {
        at += (at.empty() ? "" : ".") + f.key;
      }
    }
    return at.empty() ? "description" : at;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::vector<Frame> frames_;
};

/// Parses the JSON text; every failure names the place where it happened.
json parseDescription(std::string_view text) {
  if (text.size() > maxDescriptionBytes) {
    fail("description", "larger than " + std::to_string(maxDescriptionBytes >> 20) + " MiB");
  }
  json root;
  PlacedParser parser(root);
  json::sax_parse(text.begin(), text.end(), &parser, nlohmann::detail::input_format_t::json, /*strict=*/true,
                  /*ignore_comments=*/true);
  return root;
}

/// Parses a description while remembering the element names it defines and
/// those it refers to, so that dangling names are found before anything runs.
class Loader {
 public:
  std::unique_ptr<SimWorld> load(const json& root);

 private:
  std::shared_ptr<Node> element(const json& j, const std::string& where);
  std::shared_ptr<Node> application(const json& j, const std::string& where);
  ScriptedValue value(const json& j, const std::string& where);
  double number(const json& j, const std::string& where);
  std::string text(const json& j, const std::string& where);
  /// An attribute or notification by its name, which must be one the platform knows.
  platform::Attribute attribute(const std::string& name, const std::string& where);
  platform::Notification notification(const json& j, const std::string& where);
  platform::Refusal refusal(const json& j, const std::string& where);
  platform::TriggerBinding triggerBinding(const json& j, const std::string& where);
  void define(const std::string& id, const std::string& where);
  void refer(const std::string& id, const std::string& where) { references_.emplace_back(id, where); }
  TimelineStep step(const json& j, const std::string& where);
  // A step is of exactly one kind, named by its field; "notify" alone is a
  // kind of its own, and beside another kind names the notification that
  // step posts. Each kind's reader takes what it needs of the step.
  struct StepKind {
    const char* field;
    TimelineStep::Kind kind;
    void (Loader::*read)(const json& j, const std::string& at, TimelineStep& s);
  };
  static const StepKind stepKinds[];
  static const StepKind notifyKind;
  static std::string stepKindNames();
  void readSet(const json& j, const std::string& at, TimelineStep& s);
  void readUnset(const json& j, const std::string& at, TimelineStep& s);
  void readAdd(const json& j, const std::string& at, TimelineStep& s);
  void readRemove(const json& j, const std::string& at, TimelineStep& s);
  void readLaunch(const json& j, const std::string& at, TimelineStep& s);
  void readQuit(const json& j, const std::string& at, TimelineStep& s);
  void readNotify(const json& j, const std::string& at, TimelineStep& s);
  void readFrontmost(const json& j, const std::string& at, TimelineStep& s);
  void readEndParent(const json& j, const std::string& at, TimelineStep& s);
  void readAudio(const json& j, const std::string& at, TimelineStep& s);
  void readTrusted(const json& j, const std::string& at, TimelineStep& s);
  void readInput(const json& j, const std::string& at, TimelineStep& s);

  std::function<void(SimAudio&)> audio(const json& j, const std::string& where);
  std::uint32_t whole(const json& j, const std::string& where);
  std::int64_t integer(const json& j, const std::string& where, std::int64_t low, std::int64_t high);
  std::uint64_t flags(const json& j, const std::string& where);
  bool boolean(const json& j, const std::string& where);
  const json& list(const json& j, const std::string& where);
  void refuseCycles(const SimDesktop& desktop);

  std::set<std::string> defined_ = {"system-wide"};
  std::vector<std::pair<std::string, std::string>> references_;
  std::vector<std::tuple<std::shared_ptr<Node>, platform::Attribute, ScriptedValue>> pendingRefs_;
  std::map<const Node*, std::string> childListPlaces_;  // where an element's child list was given
  std::size_t elements_ = 0;
};

/// Every name of an enum's table, for the message that refuses another.
template <typename Enum>
std::string allNames(std::size_t count) {
  std::string names;
  for (std::size_t i = 0; i < count; ++i) names += (i ? ", " : "") + std::string(platform::nameOf(static_cast<Enum>(i)));
  return names;
}

platform::Attribute Loader::attribute(const std::string& name, const std::string& where) {
  if (std::optional<platform::Attribute> known = platform::attributeNamed(name)) return *known;
  fail(where, "unknown attribute \"" + name + "\" (" + allNames<platform::Attribute>(platform::attributeCount) + ")");
}

platform::Refusal Loader::refusal(const json& j, const std::string& where) {
  std::string name = text(j, where);
  if (std::optional<platform::Refusal> known = platform::refusalNamed(name)) return *known;
  fail(where, "unknown refusal \"" + name + "\" (" + allNames<platform::Refusal>(platform::refusalCount) + ")");
}

platform::TriggerBinding Loader::triggerBinding(const json& j, const std::string& where) {
  using Binding = platform::TriggerBinding;
  static const std::pair<const char*, Binding::Outcome> outcomes[] = {
      {"bound", Binding::Outcome::Bound},
      {"bound_without_key", Binding::Outcome::BoundWithoutKey},
      {"no_application_id", Binding::Outcome::NoApplicationId},
      {"declined", Binding::Outcome::Declined},
      {"refused", Binding::Outcome::Refused}};
  static const std::pair<const char*, Binding::ApplicationId> ids[] = {
      {"not_named", Binding::ApplicationId::NotNamed},
      {"told", Binding::ApplicationId::Told},
      {"cannot_tell", Binding::ApplicationId::CannotTell},
      {"not_taken", Binding::ApplicationId::NotTaken}};
  auto pick = [this](const auto& table, const std::string& name, const std::string& at) {
    std::string names;
    for (const auto& [known, value] : table) {
      if (name == known) return value;
      names += (names.empty() ? "" : ", ") + std::string(known);
    }
    fail(at, "unknown value \"" + name + "\" (" + names + ")");
  };
  if (!j.is_object()) fail(where, "expected {\"outcome\": ..., \"shortcut\": ..., \"applicationId\": ...}");
  Binding binding;
  for (const auto& [key, value] : j.items()) {
    std::string at = where + "." + key;
    if (key == "outcome") binding.outcome = pick(outcomes, text(value, at), at);
    else if (key == "shortcut") binding.shortcut = text(value, at);
    else if (key == "applicationId") binding.applicationId = pick(ids, text(value, at), at);
    else fail(at, "unknown field (outcome, shortcut, applicationId)");
  }
  return binding;
}

platform::Notification Loader::notification(const json& j, const std::string& where) {
  std::string name = text(j, where);
  if (std::optional<platform::Notification> known = platform::notificationNamed(name)) return *known;
  fail(where,
       "unknown notification \"" + name + "\" (" + allNames<platform::Notification>(platform::notificationCount) + ")");
}

std::string Loader::text(const json& j, const std::string& where) {
  if (!j.is_string()) fail(where, "expected a text");
  return j.get<std::string>();
}

double Loader::number(const json& j, const std::string& where) {
  if (j.is_number()) return j.get<double>();
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (s == "inf") return std::numeric_limits<double>::infinity();
    if (s == "-inf") return -std::numeric_limits<double>::infinity();
  }
  fail(where, "expected a number (or \"nan\", \"inf\", \"-inf\")");
}

std::int64_t Loader::integer(const json& j, const std::string& where, std::int64_t low, std::int64_t high) {
  bool fits = j.is_number_unsigned() ? j.get<std::uint64_t>() <= static_cast<std::uint64_t>(high)
                                     : j.is_number_integer() && j.get<std::int64_t>() >= low &&
                                           j.get<std::int64_t>() <= high;
  if (!j.is_number_integer() || !fits) {
    fail(where, "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return j.get<std::int64_t>();
}

std::uint32_t Loader::whole(const json& j, const std::string& where) {
  return static_cast<std::uint32_t>(integer(j, where, 0, std::numeric_limits<std::uint32_t>::max()));
}

std::uint64_t Loader::flags(const json& j, const std::string& where) {
  if (j.is_number_unsigned()) return j.get<std::uint64_t>();
  return static_cast<std::uint64_t>(integer(j, where, 0, std::numeric_limits<std::int64_t>::max()));
}

bool Loader::boolean(const json& j, const std::string& where) {
  if (!j.is_boolean()) fail(where, "expected true or false");
  return j.get<bool>();
}

const json& Loader::list(const json& j, const std::string& where) {
  if (!j.is_array()) fail(where, "expected a list");
  return j;
}

std::uint32_t selectorCode(const std::string& text) {
  std::uint32_t code = 0;
  for (unsigned char c : text) code = (code << 8) | c;
  return code;
}

std::function<void(SimAudio&)> Loader::audio(const json& j, const std::string& where) {
  if (!j.is_object()) fail(where, "expected processes, devices and properties");
  std::vector<std::function<void(SimAudio&)>> changes;
  for (const auto& [key, content] : j.items()) {
    std::string at = where + "." + key;
    if (key == "comment") continue;
    if (!content.is_array() && key != "clearProcesses") fail(at, "expected a list");
    if (key == "processes") {
      for (std::size_t i = 0; i < content.size(); ++i) {
        const json& p = content[i];
        std::string here = at + "[" + std::to_string(i) + "]";
        if (!p.is_object()) fail(here, "expected a process object");
        if (!p.contains("id")) fail(here, "a process object needs an \"id\"");
        std::uint32_t id = whole(p["id"], here + ".id");
        std::int32_t pid = p.contains("pid") ? static_cast<std::int32_t>(integer(p["pid"], here + ".pid", INT32_MIN, INT32_MAX)) : 0;
        std::optional<std::string> bundle;
        if (p.contains("bundle")) bundle = text(p["bundle"], here + ".bundle");
        std::uint32_t running = p.contains("runningInput") ? whole(p["runningInput"], here + ".runningInput") : 0;
        std::optional<std::string> path;
        if (p.contains("path")) path = text(p["path"], here + ".path");
        changes.push_back([=](SimAudio& a) {
          a.addProcess(id, pid, bundle, running);
          if (path) a.executablePaths[pid] = *path;
        });
      }
    } else if (key == "devices") {
      for (std::size_t i = 0; i < content.size(); ++i) {
        const json& d = content[i];
        std::string here = at + "[" + std::to_string(i) + "]";
        if (!d.is_object()) fail(here, "expected a device object");
        if (!d.contains("id")) fail(here, "a device needs an \"id\"");
        std::uint32_t id = whole(d["id"], here + ".id");
        std::uint32_t buffers = d.contains("inputBuffers") ? whole(d["inputBuffers"], here + ".inputBuffers") : 0;
        std::uint32_t running = d.contains("running") ? whole(d["running"], here + ".running") : 0;
        changes.push_back([=](SimAudio& a) { a.addDevice(id, buffers, running); });
      }
    } else if (key == "properties") {
      for (std::size_t i = 0; i < content.size(); ++i) {
        const json& p = content[i];
        std::string here = at + "[" + std::to_string(i) + "]";
        if (!p.is_object()) fail(here, "expected a property object");
        if (!p.contains("object") || !p.contains("selector")) fail(here, "a property needs \"object\" and \"selector\"");
        std::uint32_t object = whole(p["object"], here + ".object");
        std::uint32_t selector = selectorCode(text(p["selector"], here + ".selector"));
        std::uint32_t scope = selectorCode(p.contains("scope") ? text(p["scope"], here + ".scope") : "glob");
        AudioProperty property;
        if (p.contains("bytes")) {
          for (const auto& b : list(p["bytes"], here + ".bytes")) {
            property.bytes.push_back(static_cast<std::uint8_t>(integer(b, here + ".bytes", 0, 255)));
          }
        }
        if (p.contains("u32")) {
          for (const auto& w : list(p["u32"], here + ".u32")) {
            std::uint32_t word = whole(w, here + ".u32");
            for (int k = 0; k < 4; ++k) property.bytes.push_back(static_cast<std::uint8_t>(word >> (8 * k)));
          }
        }
        if (p.contains("text")) property.text = text(p["text"], here + ".text");
        if (p.contains("size")) property.reportedSize = whole(p["size"], here + ".size");
        if (p.contains("sizeFails")) property.sizeQueryFails = boolean(p["sizeFails"], here + ".sizeFails");
        if (p.contains("dataFails")) property.dataQueryFails = boolean(p["dataFails"], here + ".dataFails");
        changes.push_back([=](SimAudio& a) { a.setProperty(object, selector, scope, property); });
      }
    } else if (key == "remove") {
      for (const auto& id : content) {
        std::uint32_t object = whole(id, at);
        changes.push_back([=](SimAudio& a) { a.removeObject(object); });
      }
    } else if (key == "clearProcesses") {
      changes.push_back([](SimAudio& a) { a.clearProcesses(); });
    } else {
      fail(at, "unknown audio field (processes, devices, properties, remove, clearProcesses)");
    }
  }
  return [changes](SimAudio& a) {
    for (const auto& change : changes) change(a);
  };
}

void Loader::define(const std::string& id, const std::string& where) {
  if (id.empty()) fail(where, "an id must not be empty");
  if (!defined_.insert(id).second) fail(where, "the id \"" + id + "\" is used twice");
}

ScriptedValue Loader::value(const json& j, const std::string& where) {
  ScriptedValue v;
  if (j.is_null()) {
    v.value = ReadFailure{false};
  } else if (j.is_string()) {
    v.value = platform::AttributeValue(j.get<std::string>());
  } else if (j.is_boolean()) {
    v.value = platform::AttributeValue(j.get<bool>());
  } else if (j.is_number()) {
    v.value = platform::AttributeValue(j.get<double>());
  } else if (j.is_array()) {
    bool allText = std::all_of(j.begin(), j.end(), [](const json& e) { return e.is_string(); });
    if (allText) {
      v.value = platform::AttributeValue(j.get<platform::TextList>());
    } else {
      v.value = platform::AttributeValue(platform::OtherValue{j.dump()});
    }
  } else if (j.is_object() && j.size() == 1) {
    const std::string form = j.begin().key();
    const json& content = j.begin().value();
    std::string at = where + "." + form;
    if (form == "url") {
      v.value = platform::AttributeValue(platform::Address{text(content, at)});
    } else if (form == "point" || form == "size" || form == "range") {
      if (!content.is_array() || content.size() != 2) fail(at, "expected two numbers");
      double a = number(content[0], at + "[0]");
      double b = number(content[1], at + "[1]");
      if (form == "point") v.value = platform::AttributeValue(platform::Point{a, b});
      else if (form == "size") v.value = platform::AttributeValue(platform::Size{a, b});
      else v.value = platform::AttributeValue(platform::TextRange{a, b});
    } else if (form == "element") {
      v.elementIds.push_back(text(content, at));
      refer(v.elementIds.back(), at);
    } else if (form == "elements") {
      if (!content.is_array()) fail(at, "expected a list of element ids");
      v.elementList = true;
      for (std::size_t i = 0; i < content.size(); ++i) {
        v.elementIds.push_back(text(content[i], at + "[" + std::to_string(i) + "]"));
        refer(v.elementIds.back(), at);
      }
    } else if (form == "fail") {
      v.value = ReadFailure{false};
    } else if (form == "timeout") {
      v.value = ReadFailure{true};
    } else if (form == "other") {
      v.value = platform::AttributeValue(platform::OtherValue{content.dump()});
    } else {
      fail(where, "unknown value form \"" + form +
                      "\" (url, point, size, range, element, elements, fail, timeout, other)");
    }
  } else {
    fail(where, "unknown value form");
  }
  return v;
}

std::shared_ptr<Node> Loader::element(const json& j, const std::string& where) {
  if (++elements_ > maxElements) fail(where, "more than " + std::to_string(maxElements) + " elements");
  auto node = std::make_shared<Node>();
  if (j.is_string()) {
    // Shorthand for a static text.
    node->attributes[platform::Attribute::Role] = platform::AttributeValue(std::string(platform::roles::staticText));
    node->attributes[platform::Attribute::Value] = platform::AttributeValue(j.get<std::string>());
    return node;
  }
  if (!j.is_object()) fail(where, "an element is an object or a text");
  for (const auto& [key, content] : j.items()) {
    std::string at = where + "." + key;
    if (key == "comment") continue;
    if (key == "id") {
      node->id = text(content, at);
      define(node->id, at);
    } else if (key == "children") {
      if (!content.is_array()) fail(at, "expected a list of elements");
      for (std::size_t i = 0; i < content.size(); ++i) {
        auto child = element(content[i], at + "[" + std::to_string(i) + "]");
        child->parent = node;
        node->children.push_back(std::move(child));
      }
    } else if (key == "settable") {
      if (!content.is_object()) fail(at, "expected attribute names with true or false");
      for (const auto& [name, flag] : content.items()) {
        if (!flag.is_boolean()) fail(at + "." + name, "expected true or false");
        node->settable[attribute(name, at + "." + name)] = flag.get<bool>();
      }
    } else if (key == "unwritable") {
      if (!content.is_array()) fail(at, "expected a list of attribute names");
      for (std::size_t i = 0; i < content.size(); ++i) {
        std::string place = at + "[" + std::to_string(i) + "]";
        node->unwritable.insert(attribute(text(content[i], place), place));
      }
    } else if (key.rfind("AX", 0) != 0) {
      fail(at, "unknown element field (id, children, settable, unwritable, comment, or an attribute "
               "name such as AXTitle)");
    } else {
      platform::Attribute named = attribute(key, at);
      ScriptedValue v = value(content, at);
      if (!v.elementIds.empty() || v.elementList) {
        if (named == platform::Attribute::Children) childListPlaces_[node.get()] = at;
        pendingRefs_.emplace_back(node, named, std::move(v));
      } else {
        node->attributes[named] = std::move(v.value);
      }
    }
  }
  return node;
}

std::shared_ptr<Node> Loader::application(const json& j, const std::string& where) {
  if (!j.is_object()) fail(where, "an application is an object");
  auto app = std::make_shared<Node>();
  app->application = ApplicationInfo{};
  ApplicationInfo& info = *app->application;
  bool hasPid = false;
  for (const auto& [key, content] : j.items()) {
    std::string at = where + "." + key;
    if (key == "comment") continue;
    if (key == "id") {
      app->id = text(content, at);
      define(app->id, at);
    } else if (key == "name") {
      if (!content.is_null()) info.localizedName = text(content, at);
    } else if (key == "pid") {
      app->pid = static_cast<platform::Pid>(integer(content, at, INT32_MIN, INT32_MAX));
      hasPid = true;
    } else if (key == "bundleIdentifier") {
      info.bundleIdentifier = text(content, at);
    } else if (key == "bundlePath") {
      info.bundlePath = text(content, at);
    } else if (key == "refusesActivation") {
      info.refusesActivation = boolean(content, at);
    } else if (key == "activationDelay") {
      info.activationDelay = number(content, at);
    } else if (key == "observerFails") {
      info.observerFails = boolean(content, at);
    } else if (key == "readsClipboard") {
      info.readsClipboard = boolean(content, at);
    } else if (key == "frontmost") {
      boolean(content, at);  // used by the caller, once the pid is known
    } else if (key == "attributes") {
      if (!content.is_object()) fail(at, "expected attribute names with values");
      for (const auto& [name, v] : content.items()) {
        app->attributes[attribute(name, at + "." + name)] = value(v, at + "." + name).value;
      }
    } else if (key == "unwritable") {
      for (const auto& name : list(content, at)) app->unwritable.insert(attribute(text(name, at), at));
    } else if (key == "windows") {
      if (!content.is_array()) fail(at, "expected a list of windows");
      for (std::size_t i = 0; i < content.size(); ++i) {
        auto window = element(content[i], at + "[" + std::to_string(i) + "]");
        window->parent = app;
        app->children.push_back(std::move(window));
      }
    } else {
      fail(at, "unknown application field (id, name, pid, bundleIdentifier, bundlePath, frontmost, "
               "refusesActivation, activationDelay, observerFails, readsClipboard, attributes, unwritable, windows)");
    }
  }
  if (!hasPid) fail(where, "an application needs a \"pid\"");
  return app;
}

void Loader::readSet(const json& j, const std::string& at, TimelineStep& s) {
  s.target = text(j["set"], at + ".set");
  if (!j.contains("attributes") || !j["attributes"].is_object()) fail(at, "\"set\" needs \"attributes\"");
  for (const auto& [name, v] : j["attributes"].items()) {
    std::string place = at + ".attributes." + name;
    s.attributes[attribute(name, place)] = value(v, place);
  }
}

void Loader::readUnset(const json& j, const std::string& at, TimelineStep& s) {
  s.target = text(j["unset"], at + ".unset");
  if (!j.contains("attributes") || !j["attributes"].is_array()) fail(at, "\"unset\" needs a list \"attributes\"");
  for (const auto& name : j["attributes"]) s.names.push_back(attribute(text(name, at + ".attributes"), at + ".attributes"));
}

void Loader::readAdd(const json& j, const std::string& at, TimelineStep& s) {
  s.target = text(j["add"], at + ".add");
  if (!j.contains("element")) fail(at, "\"add\" needs \"element\"");
  s.element = element(j["element"], at + ".element");
  if (j.contains("index")) s.index = static_cast<std::size_t>(integer(j["index"], at + ".index", 0, INT32_MAX));
}

void Loader::readRemove(const json& j, const std::string& at, TimelineStep& s) {
  s.target = text(j["remove"], at + ".remove");
}

void Loader::readLaunch(const json& j, const std::string& at, TimelineStep& s) {
  s.element = application(j["launch"], at + ".launch");
}

void Loader::readQuit(const json& j, const std::string& at, TimelineStep& s) {
  s.target = text(j["quit"], at + ".quit");
}

void Loader::readNotify(const json& j, const std::string& at, TimelineStep& s) {
  if (!j.contains("on")) fail(at, "\"notify\" needs \"on\" (the element that posts it)");
  s.target = text(j["on"], at + ".on");
}

void Loader::readFrontmost(const json& j, const std::string& at, TimelineStep& s) {
  if (!j["frontmost"].is_null()) s.target = text(j["frontmost"], at + ".frontmost");
}

void Loader::readEndParent(const json&, const std::string&, TimelineStep&) {}

void Loader::readAudio(const json& j, const std::string& at, TimelineStep& s) {
  s.audioChange = audio(j["audio"], at + ".audio");
}

void Loader::readTrusted(const json& j, const std::string& at, TimelineStep& s) {
  if (!j["trusted"].is_boolean()) fail(at + ".trusted", "expected true or false");
  s.trusted = j["trusted"].get<bool>();
}

void Loader::readInput(const json& j, const std::string& at, TimelineStep& s) {
  namespace Type = platform::TapEventType;
  platform::TapEvent& e = s.input;
  if (j.contains("key")) {
    std::string action = text(j["key"], at + ".key");
    if (action != "down" && action != "up" && action != "repeat") fail(at + ".key", "down, up or repeat");
    e.type = action == "up" ? Type::KeyUp : Type::KeyDown;
    e.autorepeat = action == "repeat";
  } else if (j.contains("flags")) {
    e.type = Type::FlagsChanged;
    e.flags = flags(j["flags"], at + ".flags");
  } else if (j.contains("pointer")) {
    e.type = whole(j["pointer"], at + ".pointer");
    if (j.contains("scrollPhase")) e.scrollPhase = static_cast<int>(integer(j["scrollPhase"], at + ".scrollPhase", 0, 255));
    if (j.contains("momentumPhase")) e.momentumPhase = static_cast<int>(integer(j["momentumPhase"], at + ".momentumPhase", 0, 255));
  } else {
    e.type = Type::TapDisabledByTimeout;
  }
  if (j.contains("keycode")) e.keycode = static_cast<int>(integer(j["keycode"], at + ".keycode", 0, 65535));
  if (!j.contains("pointer") && !j.contains("tapDisabled") && !j.contains("keycode")) fail(at, "a key event needs \"keycode\"");
  if (j.contains("marker")) e.sourceUserData = static_cast<std::int64_t>(integer(j["marker"], at + ".marker", INT64_MIN, INT64_MAX));
}

const Loader::StepKind Loader::stepKinds[] = {
    {"set", TimelineStep::Kind::Set, &Loader::readSet},
    {"unset", TimelineStep::Kind::Unset, &Loader::readUnset},
    {"add", TimelineStep::Kind::Add, &Loader::readAdd},
    {"remove", TimelineStep::Kind::Remove, &Loader::readRemove},
    {"launch", TimelineStep::Kind::Launch, &Loader::readLaunch},
    {"quit", TimelineStep::Kind::Quit, &Loader::readQuit},
    {"frontmost", TimelineStep::Kind::Frontmost, &Loader::readFrontmost},
    {"endParent", TimelineStep::Kind::EndParent, &Loader::readEndParent},
    {"audio", TimelineStep::Kind::Audio, &Loader::readAudio},
    {"trusted", TimelineStep::Kind::Trusted, &Loader::readTrusted},
    {"key", TimelineStep::Kind::Input, &Loader::readInput},
    {"flags", TimelineStep::Kind::Input, &Loader::readInput},
    {"pointer", TimelineStep::Kind::Input, &Loader::readInput},
    {"tapDisabled", TimelineStep::Kind::Input, &Loader::readInput},
};
const Loader::StepKind Loader::notifyKind = {"notify", TimelineStep::Kind::Notify, &Loader::readNotify};

std::string Loader::stepKindNames() {
  std::string names;
  for (const StepKind& kind : stepKinds) names += std::string(names.empty() ? "" : ", ") + kind.field;
  return names + ", " + notifyKind.field;
}

namespace {

// The fields a step may carry besides the one naming its kind.
const std::set<std::string> stepFields = {"at", "notify", "keycode", "marker", "scrollPhase", "momentumPhase",
                                          "attributes", "element", "index", "on", "comment"};

}  // namespace

TimelineStep Loader::step(const json& j, const std::string& where) {
  if (!j.is_object()) fail(where, "a step is an object");
  if (!j.contains("at")) fail(where, "a step needs \"at\" (seconds from the start)");
  TimelineStep s;
  s.at = number(j["at"], where + ".at");
  if (s.at < 0) fail(where + ".at", "must not be negative");
  const StepKind* kind = nullptr;
  int found = 0;
  for (const StepKind& candidate : stepKinds) {
    if (!j.contains(candidate.field)) continue;
    kind = &candidate;
    ++found;
  }
  if (found == 0 && j.contains(notifyKind.field)) {
    kind = &notifyKind;
    found = 1;
  }
  if (found != 1) fail(where, "a step does exactly one of " + stepKindNames());
  s.kind = kind->kind;
  (this->*kind->read)(j, where, s);
  if (!s.target.empty()) refer(s.target, where);
  if (j.contains("notify")) s.notification = notification(j["notify"], where + ".notify");
  for (const auto& [key, content] : j.items()) {
    bool known = stepFields.count(key) > 0;
    for (const StepKind& candidate : stepKinds) known = known || key == candidate.field;
    if (!known) fail(where + "." + key, "unknown step field");
  }
  return s;
}

/// The children a walk meets below a node: its Children list (an
/// application's Windows) when one is given, else its structural children.
std::vector<std::shared_ptr<Node>> walkedChildren(const Node& node) {
  auto given = node.attributes.find(node.isApplication() ? platform::Attribute::Windows : platform::Attribute::Children);
  if (given == node.attributes.end()) return node.children;
  std::vector<std::shared_ptr<Node>> children;
  if (auto* one = std::get_if<NodeRef>(&given->second)) {
    if (auto target = one->node.lock()) children.push_back(std::move(target));
  } else if (auto* many = std::get_if<NodeRefList>(&given->second)) {
    for (const auto& weak : many->nodes) {
      if (auto target = weak.lock()) children.push_back(std::move(target));
    }
  }
  return children;
}

void Loader::refuseCycles(const SimDesktop& desktop) {
  // Iterative depth-first search with three colours: a child that is still
  // on the path closes a cycle.
  enum class Mark { OnPath, Done };
  std::map<const Node*, Mark> marks;
  for (const auto& app : desktop.applications) {
    std::vector<std::pair<std::shared_ptr<Node>, std::size_t>> path;
    if (marks.count(app.get())) continue;
    marks[app.get()] = Mark::OnPath;
    path.emplace_back(app, 0);
    while (!path.empty()) {
      auto& [node, next] = path.back();
      std::vector<std::shared_ptr<Node>> children = walkedChildren(*node);
      if (next >= children.size()) {
        marks[node.get()] = Mark::Done;
        path.pop_back();
        continue;
      }
      std::shared_ptr<Node> child = children[next++];
      auto mark = marks.find(child.get());
      if (mark == marks.end()) {
        marks[child.get()] = Mark::OnPath;
        path.emplace_back(child, 0);
      } else if (mark->second == Mark::OnPath) {
        auto place = childListPlaces_.find(node.get());
        fail(place != childListPlaces_.end() ? place->second : node->id,
             "the children lead back to \"" + (child->id.empty() ? std::string("an element") : child->id) +
                 "\", which holds this element: a cycle");
      }
    }
  }
}

std::unique_ptr<SimWorld> Loader::load(const json& root) {
  if (!root.is_object()) fail("description", "the top level is an object");
  auto world = std::make_unique<SimWorld>();
  SimDesktop& desktop = world->desktop;
  std::optional<platform::Pid> frontmost;
  for (const auto& [key, content] : root.items()) {
    if (key == "comment") continue;
    if (key == "trusted") {
      if (!content.is_boolean()) fail(key, "expected true or false");
      desktop.trusted = content.get<bool>();
    } else if (key == "applications") {
      if (!content.is_array()) fail(key, "expected a list of applications");
      for (std::size_t i = 0; i < content.size(); ++i) {
        std::string at = "applications[" + std::to_string(i) + "]";
        auto app = application(content[i], at);
        if (content[i].contains("frontmost") && content[i]["frontmost"].get<bool>()) frontmost = app->pid;
        desktop.addApplication(std::move(app));
      }
    } else if (key == "focused") {
      ScriptedValue v;
      v.elementIds.push_back(text(content, key));
      refer(v.elementIds.back(), key);
      pendingRefs_.emplace_back(desktop.systemWide, platform::Attribute::FocusedElement, std::move(v));
    } else if (key == "audio") {
      audio(content, key)(world->audio);
    } else if (key == "keyboard") {
      if (!content.is_object()) fail(key, "expected keyboard options");
      SimKeyboard& keyboard = world->keyboard;
      for (const auto& [option, value] : content.items()) {
        std::string at = "keyboard." + option;
        if (option == "layout") {
          std::string layout = text(value, at);
          if (layout == "us") keyboard.commandTranslations = SimKeyboard::usLayout();
          else if (layout == "dvorak") keyboard.commandTranslations = SimKeyboard::dvorakLayout();
          else if (layout == "none") keyboard.hasLayout = false;
          else if (layout == "no-v") keyboard.commandTranslations.clear();
          else fail(at, "us, dvorak, no-v or none");
        } else if (option == "refuseTap") {
          keyboard.refuseKeyboardTap = boolean(value, at);
        } else if (option == "refusePointerTap") {
          keyboard.refusePointerTap = boolean(value, at);
        } else if (option == "unavailable") {
          if (!value.is_object() || !value.contains("reason") || !value.contains("message")) {
            fail(at, "expected {\"reason\": ..., \"message\": ...}");
          }
          keyboard.unavailable = platform::Unavailable{text(value["reason"], at + ".reason"),
                                                       text(value["message"], at + ".message")};
        } else if (option == "eventSourceFails") {
          keyboard.eventSourceFails = boolean(value, at);
        } else if (option == "eventSourceRefusal") {
          keyboard.eventSourceRefusalCause = refusal(value, at);
        } else if (option == "triggerBinding") {
          keyboard.triggerBinding = triggerBinding(value, at);
        } else if (option == "consentToken") {
          keyboard.consentToken = text(value, at);
        } else if (option == "failingPosts") {
          for (const auto& index : list(value, at)) keyboard.failingPosts.insert(static_cast<int>(integer(index, at, 0, INT32_MAX)));
        } else if (option == "flags") {
          keyboard.flags = flags(value, at);
        } else if (option == "pasteModifier") {
          std::string modifier = text(value, at);
          if (modifier == "command") keyboard.controlPastes = false;
          else if (modifier == "control") keyboard.controlPastes = true;
          else fail(at, "command or control");
        } else {
          fail(at, "unknown keyboard option (layout, refuseTap, refusePointerTap, unavailable, eventSourceFails, "
                   "eventSourceRefusal, triggerBinding, consentToken, failingPosts, flags, pasteModifier)");
        }
      }
    } else if (key == "clipboard") {
      if (!content.is_object()) fail(key, "expected {\"refusedTypes\": [...], \"refusal\": ...}");
      for (const auto& [option, value] : content.items()) {
        std::string at = key + "." + option;
        if (option == "refusedTypes") {
          for (const auto& type : list(value, at)) world->clipboard.refusedTypes.insert(text(type, at));
        } else if (option == "refusal") {
          world->clipboard.refusalCause = refusal(value, at);
        } else {
          fail(at, "unknown clipboard option (refusedTypes, refusal)");
        }
      }
    } else if (key == "timeline") {
      if (!content.is_array()) fail(key, "expected a list of steps");
      for (std::size_t i = 0; i < content.size(); ++i) {
        world->timeline.push_back(step(content[i], "timeline[" + std::to_string(i) + "]"));
      }
    } else {
      fail(key, "unknown field (trusted, applications, focused, audio, keyboard, clipboard, timeline, comment)");
    }
  }
  for (const auto& [id, where] : references_) {
    if (!defined_.count(id)) fail(where, "no element or application has the id \"" + id + "\"");
  }
  for (auto& [node, attribute, scripted] : pendingRefs_) {
    node->attributes[attribute] = resolveValue(desktop, scripted);
  }
  refuseCycles(desktop);
  if (frontmost) desktop.frontmostPid = *frontmost;
  return world;
}

}  // namespace

LoadResult loadWorld(std::string_view text) {
  LoadResult result;
  try {
    json root = parseDescription(text);
    result.world = Loader().load(root);
  } catch (const DescriptionError& e) {
    result.error = e.what();
  } catch (const json::exception& e) {
    result.error = e.what();
  }
  return result;
}

LoadResult loadWorldFile(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    return {nullptr, "\"" + path + "\" is a folder; QUORVEL_SIM names a desktop description file (JSON), such as "
                     "examples/meet-demo.json"};
  }
  std::ifstream file(path);
  if (!file) {
    return {nullptr, "cannot read the desktop description \"" + path + "\": " + std::strerror(errno)};
  }
  std::stringstream content;
  content << file.rdbuf();
  LoadResult result = loadWorld(content.str());
  if (!result.error.empty()) result.error = path + ": " + result.error;
  return result;
}

}  // namespace quorvel::sim
