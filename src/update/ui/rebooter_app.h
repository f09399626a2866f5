#pragma once

#include "update/signed_file.h"

#include <QStringList>

namespace vtr {

// The updater program's main work: runs the update for its arguments with the
// given keys, in the folder the updater lies in, and tells the user in a
// message box when the update could not be made. Exit code 0 after an
// update, 1 otherwise.
int runRebooterApp(const QStringList &args, const SignatureVerifier &verifier);

} // namespace vtr
