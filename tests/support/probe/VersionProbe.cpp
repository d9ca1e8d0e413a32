// A program that only carries a version block, for the tests of the version reader.
int main() {
    return 0;
}
