#include <cstdio>

int main() {
    std::puts("eggidle " EGGIDLE_VERSION);
    return 0;
}
