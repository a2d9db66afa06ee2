// A component that writes every lifecycle call into a shared journal.
#pragma once

#include <string>
#include <vector>

#include "platform/core/core.h"

namespace qm::test {

struct Journal {
  std::vector<std::string> lines;
  void Add(const std::string& s) { lines.push_back(s); }
  // Hands over the lines and leaves the journal empty, so each check sees only the calls made
  // since the last one.
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

class Recorder : public Component {
 public:
  // The name prefixes each line, so "keep" writes "keep.create" and several recorders can share
  // one journal.
  Recorder(Journal& j, std::string name) : journal_(j), name_(std::move(name)) {}
  void onCreate() override { journal_.Add(name_ + ".create"); }
  void onEnable() override { journal_.Add(name_ + ".enable"); }
  void onStart() override { journal_.Add(name_ + ".start"); }
  void onPhysicsStep() override { journal_.Add(name_ + ".physics"); }
  void onFrame() override { journal_.Add(name_ + ".frame"); }
  void onLateFrame() override { journal_.Add(name_ + ".late"); }
  void onDisable() override { journal_.Add(name_ + ".disable"); }
  void onDestroy() override { journal_.Add(name_ + ".destroy"); }

 private:
  // Not owned: the journal must outlive the component, which writes to it even while being
  // destroyed.
  Journal& journal_;
  std::string name_;
};

}  // namespace qm::test
