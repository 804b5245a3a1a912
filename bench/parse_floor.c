// The parse floor: reading and parsing files with the same runtime and
// grammar as initdb, and walking the trees, with nothing kept. For every file
// named on standard input (one path a line) it reads the bytes, parses them
// with a parser of its own and visits every node with ts_node_child. Prints
// the number of nodes visited, so that the walk cannot be optimised away.
//
// initdb does not walk into functions and classes, so on real code this walk
// does more than initdb's; with --no-walk the floor only reads and parses.
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <tree_sitter/api.h>

const TSLanguage* tree_sitter_python(void);

static char* readFile(const char* path, size_t* size) {
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  size_t cap = 1 << 16, len = 0;
  char* data = malloc(cap);
  size_t n;
  while (data && (n = fread(data + len, 1, cap - len, f)) > 0) {
    len += n;
    if (len == cap) data = realloc(data, cap *= 2);
  }
  fclose(f);
  *size = len;
  return data;
}

// Depth-first over every node; the stack grows as needed.
static uint64_t visitAll(TSNode root) {
  size_t cap = 1024, top = 0;
  TSNode* stack = malloc(cap * sizeof *stack);
  uint64_t visited = 0;
  stack[top++] = root;
  while (top > 0) {
    TSNode node = stack[--top];
    ++visited;
    uint32_t n = ts_node_child_count(node);
    for (uint32_t i = 0; i < n; ++i) {
      if (top == cap) stack = realloc(stack, (cap *= 2) * sizeof *stack);
      stack[top++] = ts_node_child(node, i);
    }
  }
  free(stack);
  return visited;
}

int main(int argc, char** argv) {
  const bool walk = !(argc == 2 && strcmp(argv[1], "--no-walk") == 0);
  if (argc > 2 || (argc == 2 && walk)) {
    fprintf(stderr, "usage: parse_floor [--no-walk] < FILE_LIST\n");
    return 2;
  }
  char path[4096];
  uint64_t visited = 0;
  while (fgets(path, sizeof path, stdin)) {
    path[strcspn(path, "\n")] = '\0';
    size_t size = 0;
    char* text = readFile(path, &size);
    if (!text) continue;
    TSParser* parser = ts_parser_new();
    ts_parser_set_language(parser, tree_sitter_python());
    TSTree* tree = ts_parser_parse_string(parser, NULL, text, (uint32_t)size);
    if (walk) visited += visitAll(ts_tree_root_node(tree));
    ts_tree_delete(tree);
    ts_parser_delete(parser);
    free(text);
  }
  printf("%llu nodes\n", (unsigned long long)visited);
  return 0;
}
