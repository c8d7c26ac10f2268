// Links one engine area with its declared dependencies; running it only shows that it linked.
int main() { return 0; }
