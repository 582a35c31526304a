#pragma once

// The book screens: the book list (page key "books"), the clear page ("clear_book") and the
// month chooser's way to the current book's editor.
namespace book_module {
void install();
}
