/*
 * Lends the first inactive object in creation order and makes another when none is free, so the
 * pool grows with demand.
 */
#include "platform/core/object_pool.h"

#include <string>

namespace qm {

Object& ObjectPool::CreateNewObject() {
  Object* parent = CreateInParent ? &object() : nullptr;
  Object& o = engine().Instantiate(objTemplate, parent);
  // A pool that outlives scene loads keeps its top-level objects alive with it.
  if (!parent && object().survivesSceneLoad()) engine().MarkSurvivesSceneLoad(o);
  o.SetActive(false);
  pooledObjs.push_back(&o);
  tokens_.push_back(o.lifeToken());
  // The count already includes this object, so the first one made gets the suffix 1.
  o.SetName(objTemplate.name + std::to_string(pooledObjs.size()));
  return o;
}

Object& ObjectPool::GetObject() {
  for (size_t i = 0; i < pooledObjs.size(); ++i) {
    // Checked before the pointer is used, since a destroyed object leaves its entry dangling.
    if (tokens_[i].expired()) continue;
    Object* o = pooledObjs[i];
    if (!o->activeInHierarchy()) {
      o->SetActive(true);
      return *o;
    }
  }
  Object& o = CreateNewObject();
  o.SetActive(true);
  return o;
}

void ObjectPool::onStart() {
  for (int i = 0; i < createOnStart; ++i) CreateNewObject();
}

}  // namespace qm
