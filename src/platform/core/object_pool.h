// Hands out inactive objects made from one template, so short-lived visuals never create or
// destroy scene objects once the pool is warm. An object is given back by deactivating it.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/object.h"

namespace qm {

class ObjectPool : public Component {
 public:
  Template objTemplate;             // scene-configured
  int createOnStart = 0;            // objects made before the pool's first frame
  std::vector<Object*> pooledObjs;  // every object this pool made, in order of creation
  bool CreateInParent = false;      // children of the pool's object, or top-level

  // A free object (inactive itself or under an inactive parent), activated.
  Object& GetObject();
  // One more object, inactive, appended and named after the template with the new count.
  Object& CreateNewObject();

  void onStart() override;

 private:
  // Someone else may destroy a lent object; the tokens let the pool notice instead of crashing.
  std::vector<std::weak_ptr<const char>> tokens_;
};

}  // namespace qm
