import js from "@eslint/js";
import babelParser from "@babel/eslint-parser";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";

// The TypeScript compiler used here has no JavaScript API, so ESLint parses the source with
// Babel's TypeScript syntax: types stay with `tsc`, ESLint checks hooks and plain mistakes.
const parserFor = (plugins) => ({
  parser: babelParser,
  parserOptions: { requireConfigFile: false, babelOptions: { babelrc: false, configFile: false, parserOpts: { plugins } } },
  globals: { ...globals.browser, ...globals.node },
});

const common = {
  ...js.configs.recommended.rules,
  // Babel's scope analysis does not see type-only uses; tsc checks names and unused imports.
  "no-unused-vars": "off",
  "no-undef": "off",
  "no-redeclare": "off",
};

// A component file holds one part of a screen: a list, a toolbar, a dialog. Past 200 lines it is
// split along those seams (actions into a hook, dialogs and cards into files of their own).
const COMPONENT_MAX_LINES = 200;

export default [
  { ignores: ["dist/**", "reports/**", "test-results/**", "node_modules/**"] },
  { files: ["**/*.ts"], languageOptions: parserFor(["typescript"]), rules: common },
  { files: ["**/*.tsx"], languageOptions: parserFor(["typescript", "jsx"]), rules: common },
  {
    files: ["src/**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks },
    rules: reactHooks.configs.recommended.rules,
  },
  // lib/ is transport, formats and rules: it knows no screen state, no component and no route.
  {
    files: ["src/lib/**/*.{ts,tsx}"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            { group: ["**/store/*", "**/store"], message: "lib/ kennt keinen Zustand der Oberfläche (store/)." },
            { group: ["**/components/*", "**/components/**"], message: "lib/ kennt keine Komponenten." },
            { group: ["**/pages/*", "**/pages/**"], message: "lib/ kennt keine Seiten." },
            { group: ["**/routes", "**/App"], message: "lib/ kennt keine Routen." },
          ],
        },
      ],
    },
  },
  {
    files: ["src/**/*.tsx"],
    rules: { "max-lines": ["error", { max: COMPONENT_MAX_LINES }] },
  },
];
