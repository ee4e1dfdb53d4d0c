// The browser's gettext: every text as it is (Italian). musl's own reads catalogues wrongly and
// crashes in its lookup, so these take the place of its functions at link time, and with them
// GNU gettext's catalogue counter, which translate.cpp moves and musl does not have. They go once
// translations are read by our own code.
extern "C" {

int _nl_msg_cat_cntr = 0;

char* bindtextdomain(const char*, const char* dir) { return const_cast<char*>(dir ? dir : ""); }

char* bind_textdomain_codeset(const char*, const char* codeset) { return const_cast<char*>(codeset ? codeset : ""); }

char* dgettext(const char*, const char* text) { return const_cast<char*>(text); }
}
