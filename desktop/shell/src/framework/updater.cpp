#include "framework/internal.hpp"
#include "framework/page_scripts.hpp"

namespace tw::fw {
namespace {
class Updater final : public Component {
 public:
  std::vector<std::string> page_scripts() const override { return {std::string(scripts::BRIDGE_UPDATER)}; }
};
}  // namespace
ComponentPtr updater() { return ComponentPtr(new Updater()); }
}  // namespace tw::fw
