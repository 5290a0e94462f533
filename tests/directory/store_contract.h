#pragma once

#include <functional>
#include <vector>

#include "catalogue_store.h"

namespace korvale::directory {

// A catalogue of two areas, a type, two stations out of id order (one with
// no English name and an mms address), a recommendation and alternatives
// listed out of order: what the stores must give back as it was stored.
Catalogue SmallCatalogue();

// What every catalogue store promises of accounts, checked on a store whose
// database has issued none yet: the first is "k1" with a 16-character
// password; an account is known by its id and password together and nothing
// else; recording a client's version works for a known account only.
void ExpectAccountsContract(CatalogueStore& store);

// Each of `stores` (several on one database) issues `perStore` accounts on a
// thread of its own, all at once, after `prepare` (when given) succeeded on
// that thread: every account issued, none twice.
void ExpectDistinctAccountsAtOnce(const std::vector<CatalogueStore*>& stores, int perStore,
                                  const std::function<bool(CatalogueStore&)>& prepare = {});

}  // namespace korvale::directory
