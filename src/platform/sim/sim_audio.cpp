#include "platform/sim/sim_audio.h"

#include <algorithm>
#include <cstring>

namespace quorvel::sim {
namespace {

std::vector<std::uint8_t> wordsToBytes(const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> bytes(words.size() * 4);
  if (!words.empty()) std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

}  // namespace

const AudioProperty* SimAudio::find(platform::AudioObjectId object,
                                    const platform::AudioPropertyAddress& a) {
  ++queries;
  auto o = objects_.find(object);
  if (o == objects_.end()) return nullptr;
  auto p = o->second.find({a.selector, a.scope});
  return p == o->second.end() ? nullptr : &p->second;
}

std::optional<std::uint32_t> SimAudio::propertyDataSize(platform::AudioObjectId object,
                                                        const platform::AudioPropertyAddress& a) {
  const AudioProperty* p = find(object, a);
  if (!p || p->sizeQueryFails) return std::nullopt;
  if (p->reportedSize) return p->reportedSize;
  if (p->text) return 8;
  return static_cast<std::uint32_t>(p->bytes.size());
}

std::optional<std::vector<std::uint8_t>> SimAudio::propertyData(platform::AudioObjectId object,
                                                                const platform::AudioPropertyAddress& a,
                                                                std::uint32_t size) {
  const AudioProperty* p = find(object, a);
  if (!p || p->dataQueryFails || p->text) return std::nullopt;
  std::vector<std::uint8_t> out(size, 0);
  std::copy_n(p->bytes.begin(), std::min<std::size_t>(size, p->bytes.size()), out.begin());
  return out;
}

std::optional<std::string> SimAudio::stringPropertyData(platform::AudioObjectId object,
                                                        const platform::AudioPropertyAddress& a) {
  const AudioProperty* p = find(object, a);
  if (!p || p->dataQueryFails) return std::nullopt;
  return p->text;
}

void SimAudio::setProperty(platform::AudioObjectId object, std::uint32_t selector, std::uint32_t scope,
                           AudioProperty property) {
  objects_[object][{selector, scope}] = std::move(property);
}

void SimAudio::relist(std::uint32_t selector, const std::vector<platform::AudioObjectId>& ids) {
  setProperty(systemObject, selector, code("glob"), AudioProperty{wordsToBytes(ids), {}, {}, false, false});
}

void SimAudio::removeObject(platform::AudioObjectId object) {
  objects_.erase(object);
  auto drop = [object](std::vector<platform::AudioObjectId>& ids) {
    ids.erase(std::remove(ids.begin(), ids.end(), object), ids.end());
  };
  drop(processes_);
  drop(devices_);
  relist(code("prs#"), processes_);
  relist(code("dev#"), devices_);
}

void SimAudio::clearProcesses() {
  for (auto object : processes_) objects_.erase(object);
  processes_.clear();
  relist(code("prs#"), processes_);
}

void SimAudio::addProcess(platform::AudioObjectId object, std::int32_t pid,
                          std::optional<std::string> bundle, std::uint32_t runningInput) {
  std::uint32_t pidWord;
  std::memcpy(&pidWord, &pid, 4);
  setProperty(object, code("ppid"), code("glob"), {wordsToBytes({pidWord}), {}, {}, false, false});
  if (bundle) setProperty(object, code("pbid"), code("glob"), {{}, bundle, {}, false, false});
  setProperty(object, code("piri"), code("glob"), {wordsToBytes({runningInput}), {}, {}, false, false});
  if (std::find(processes_.begin(), processes_.end(), object) == processes_.end()) processes_.push_back(object);
  relist(code("prs#"), processes_);
}

void SimAudio::addDevice(platform::AudioObjectId object, std::uint32_t inputBuffers,
                         std::uint32_t running) {
  // A stream configuration: the buffer count, then one buffer description each.
  std::vector<std::uint32_t> layout{inputBuffers};
  for (std::uint32_t i = 0; i < inputBuffers; ++i) layout.insert(layout.end(), {1, 0, 0, 0});
  setProperty(object, code("slay"), code("inpt"), {wordsToBytes(layout), {}, {}, false, false});
  setProperty(object, code("gone"), code("glob"), {wordsToBytes({running}), {}, {}, false, false});
  if (std::find(devices_.begin(), devices_.end(), object) == devices_.end()) devices_.push_back(object);
  relist(code("dev#"), devices_);
}

}  // namespace quorvel::sim
