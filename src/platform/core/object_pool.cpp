#include "platform/core/object_pool.h"

#include <string>

namespace qm {

GameObject& ObjectPool::CreateNewObject() {
  GameObject* parent = CreateInParent ? &gameObject() : nullptr;
  GameObject& o = engine().Instantiate(objTemplate, parent);
  // A pool that outlives scene loads keeps its top-level objects alive with it.
  if (!parent && gameObject().survivesSceneLoad()) engine().MarkSurvivesSceneLoad(o);
  o.SetActive(false);
  pooledObjs.push_back(&o);
  tokens_.push_back(o.lifeToken());
  o.SetName(objTemplate.name + std::to_string(pooledObjs.size()));
  return o;
}

GameObject& ObjectPool::GetObject() {
  for (size_t i = 0; i < pooledObjs.size(); ++i) {
    if (tokens_[i].expired()) continue;
    GameObject* o = pooledObjs[i];
    if (!o->activeInHierarchy()) {
      o->SetActive(true);
      return *o;
    }
  }
  GameObject& o = CreateNewObject();
  o.SetActive(true);
  return o;
}

void ObjectPool::onStart() {
  for (int i = 0; i < createOnStart; ++i) CreateNewObject();
}

}  // namespace qm
