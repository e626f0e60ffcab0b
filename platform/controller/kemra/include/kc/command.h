#pragma once
// Registration of an SDK command's procedure (its parser: kx/sdk.h).

#include <string>

#include "kemra/command.h"
#include "kemra/module.h"

namespace kc {

// Keeps the procedure of the command `name` of `module`; a later registration replaces it.
// False (nothing kept) without a module, a name or a procedure.
bool registerCommand(kemra::Module* module, const std::string& name,
                     const kemra::CommandObject::Procedure& procedure);

}  // namespace kc
