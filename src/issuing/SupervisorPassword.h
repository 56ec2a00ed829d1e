#pragma once

#include <QString>

// The supervisor's password of the embedded store, which stands for a second person there: it
// changes the two-person rule's settings and approves bills. Only a salted Argon2id hash is kept
// (libsodium's crypto_pwhash_str, which carries its salt and costs), in the store's table
// 主管口令. Store failures and refusals throw StoreError.
namespace SupervisorPassword {

bool isSet();
// Whether the password is the supervisor's; false while none is set.
bool matches(const QString& password);
// Sets a new password of at least 6 characters; once one is set, `current` must be it.
void set(const QString& current, const QString& fresh);

} // namespace SupervisorPassword
