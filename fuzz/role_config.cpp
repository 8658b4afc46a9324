// "RoleConfig": the character catalogue of the asset package.
#include "client/characters/role_model.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  std::vector<solvane::RoleModel> roles;
  std::string error;
  if (!solvane::ReadRoleModelList(fuzzing::Text(data, size), roles, error))
    FUZZ_CHECK(!error.empty(), "an unreadable catalogue must say why");
  return 0;
}
