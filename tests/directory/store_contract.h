#pragma once

#include "catalogue_store.h"

namespace korvale::directory {

// What every catalogue store promises of accounts, checked on a store whose
// database has issued none yet: the first is "k1" with a 16-character
// password; an account is known by its id and password together and nothing
// else; recording a client's version works for a known account only.
void ExpectAccountsContract(CatalogueStore& store);

}  // namespace korvale::directory
