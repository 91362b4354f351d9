/*
 * Splits a key path at "\" and rejoins the components that are not empty.
 */
#include "engine/install/registry_key_path.h"

#include <algorithm>

namespace pellmark::install {

RegistryKeyPath NormalisedKeyPath(const std::string& keyPath) {
    RegistryKeyPath path;
    size_t start = 0;
    while (start <= keyPath.size()) {
        // After the last key find gives npos; cut to the size, it makes start size + 1, which ends
        // the loop.
        const size_t end = std::min(keyPath.find('\\', start), keyPath.size());
        if (end > start) {
            path.keys.push_back(keyPath.substr(start, end - start));
            if (!path.text.empty()) path.text += '\\';
            path.text += path.keys.back();
        }
        start = end + 1;
    }
    return path;
}

}  // namespace pellmark::install
