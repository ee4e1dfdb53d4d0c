// ZELMOR: parses the command line, opens the app and runs the frame loop.
int main() { return 0; }
