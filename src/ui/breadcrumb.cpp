/*
 * Keeps the breadcrumb's steps as separate strings and joins them with "-" only when Text is asked
 * for.
 */
#include "breadcrumb.h"

namespace korvale {

void Breadcrumb::Reset(std::string caption) {
    steps_.clear();
    steps_.push_back(std::move(caption));
}

void Breadcrumb::Push(std::string name) {
    steps_.push_back(std::move(name));
}

void Breadcrumb::Pop() {
    // On a lone caption, or on an empty list before any Reset, Pop leaves it as is.
    if (steps_.size() > 1)
        steps_.pop_back();
}

std::string Breadcrumb::Text() const {
    std::string text;
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        if (i > 0)
            text += '-';
        text += steps_[i];
    }
    return text;
}

}  // namespace korvale
