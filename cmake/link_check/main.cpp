// Linked with one library whole and only the libraries it declares: the
// link succeeds only when no object of the library needs a symbol from a
// library above it.
int main() { return 0; }
