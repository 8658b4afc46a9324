#pragma once
// The boot and loading scenes' components.
//  - RootInit (boot scene): shows the version, brings up the SDKs, loads "Loading".
//  - Loading (loading scene): opens the loading window.
#include "engine/scene/component.h"

namespace solvane {

class RootInit : public engine::Clonable<RootInit> {
 public:
  std::string TypeName() const override { return "RootInit"; }

 protected:
  void Start() override;
};

class Loading : public engine::Clonable<Loading> {
 public:
  std::string TypeName() const override { return "Loading"; }

 protected:
  void Start() override;
};

}  // namespace solvane
