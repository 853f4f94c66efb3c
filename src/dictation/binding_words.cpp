#include "dictation/binding_words.h"

namespace quorvel::Scribe {

namespace {

using Binding = platform::TriggerBinding;

std::string noApplicationId(Binding::ApplicationId id) {
  switch (id) {
    case Binding::ApplicationId::CannotTell:
      return "the desktop binds global shortcuts only for an application it knows, and its portal cannot be told "
             "the host's (xdg-desktop-portal 1.19 or later can)";
    case Binding::ApplicationId::NotTaken:
      return "the desktop did not take QUORVEL_APP_ID as an application id: is there a .desktop file of that name?";
    case Binding::ApplicationId::NotNamed:
    case Binding::ApplicationId::Told:
      break;
  }
  return "the desktop binds global shortcuts only for an application it knows: set QUORVEL_APP_ID to the name of "
         "the host's .desktop file";
}

}  // namespace

BindingEvent bindingEvent(const Binding& binding, const std::string& name) {
  auto unbound = [&name](const char* reason, std::string message) {
    return BindingEvent{"trigger_unbound", {{"key", name}, {"reason", reason}, {"message", std::move(message)}}};
  };
  switch (binding.outcome) {
    case Binding::Outcome::Bound:
      return BindingEvent{"trigger_bound", {{"key", name}, {"shortcut", binding.shortcut}}};
    case Binding::Outcome::BoundWithoutKey:
      return unbound("no_key", "the desktop bound the shortcut with no key (the key may be taken by another "
                               "program); the user chooses one in the desktop's keyboard shortcut settings");
    case Binding::Outcome::NoApplicationId:
      return unbound("no_app_id", noApplicationId(binding.applicationId));
    case Binding::Outcome::Declined:
      return unbound("declined", "the user declined the desktop's dialog for the shortcut");
    case Binding::Outcome::Refused:
      break;
  }
  return unbound("refused", "the desktop refused to bind the trigger as a global shortcut");
}

}  // namespace quorvel::Scribe
