#include "platform/sim/sim_world.h"

namespace quorvel::sim {

SimValue resolveValue(const SimDesktop& desktop, const ScriptedValue& scripted) {
  if (scripted.elementIds.empty() && !scripted.elementList) return scripted.value;
  if (!scripted.elementList) return NodeRef{desktop.find(scripted.elementIds.front())};
  NodeRefList list;
  for (const auto& id : scripted.elementIds) list.nodes.push_back(desktop.find(id));
  return list;
}

std::string applyStep(SimWorld& world, SimProcess& process, const TimelineStep& step) {
  using Kind = TimelineStep::Kind;
  SimDesktop& desktop = world.desktop;
  auto notify = [&](const std::shared_ptr<Node>& node) {
    if (step.notification) desktop.post(node, *step.notification);
  };
  if (step.kind == Kind::EndParent) {
    process.endParent();
    return {};
  }
  if (step.kind == Kind::Trusted) {
    desktop.trusted = step.trusted;
    return {};
  }
  if (step.kind == Kind::Input) {
    namespace Type = platform::TapEventType;
    const platform::TapEvent& e = step.input;
    SimKeyboard& keyboard = world.keyboard;
    // The hardware state follows what was typed.
    if (e.type == Type::KeyDown) keyboard.keysDown.insert(e.keycode);
    if (e.type == Type::KeyUp) keyboard.keysDown.erase(e.keycode);
    if (e.type == Type::FlagsChanged) {
      keyboard.flags = e.flags;
      // A modifier's flags event is its press, the next one its release.
      if (!keyboard.keysDown.erase(e.keycode)) keyboard.keysDown.insert(e.keycode);
    }
    bool pointer = e.type == Type::LeftMouseDown || e.type == Type::LeftMouseUp || e.type == Type::RightMouseDown ||
                   e.type == Type::RightMouseUp || e.type == Type::OtherMouseDown || e.type == Type::OtherMouseUp ||
                   e.type == Type::ScrollWheel;
    if (pointer) {
      keyboard.deliverPointer(e);
    } else {
      keyboard.deliverKey(e);
    }
    return {};
  }
  if (step.kind == Kind::Audio) {
    step.audioChange(world.audio);
    return {};
  }
  if (step.kind == Kind::Launch) {
    desktop.addApplication(step.element);
    return {};
  }
  if (step.kind == Kind::Frontmost && step.target.empty()) {
    desktop.frontmostPid = 0;
    return {};
  }
  std::shared_ptr<Node> node = desktop.find(step.target);
  if (!node || !node->alive) return "no element or application \"" + step.target + "\" on the desktop now";
  switch (step.kind) {
    case Kind::Set:
      for (const auto& [name, value] : step.attributes) node->attributes[name] = resolveValue(desktop, value);
      notify(node);
      break;
    case Kind::Unset:
      for (const auto& name : step.names) node->attributes.erase(name);
      notify(node);
      break;
    case Kind::Add:
      desktop.addChild(*node, step.element, step.index);
      notify(step.element);
      break;
    case Kind::Remove:
    case Kind::Quit: {
      std::shared_ptr<Node> parent = node->parent.lock();
      desktop.remove(node);
      if (parent) notify(parent);
      break;
    }
    case Kind::Notify:
      if (step.notification) desktop.post(node, *step.notification);
      break;
    case Kind::Frontmost:
      desktop.frontmostPid = node->pid;
      break;
    default:
      break;
  }
  return {};
}

void scheduleTimeline(SimWorld& world, SimProcess& process, platform::RunLoop& runLoop,
                      std::function<void(const std::string&)> report) {
  for (std::size_t i = 0; i < world.timeline.size(); ++i) {
    const TimelineStep& step = world.timeline[i];
    runLoop.postAfter(step.at, [&world, &process, &step, i, report] {
      std::string problem = applyStep(world, process, step);
      if (!problem.empty() && report) report("timeline[" + std::to_string(i) + "]: " + problem);
    });
  }
}

}  // namespace quorvel::sim
