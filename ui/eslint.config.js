import js from "@eslint/js";
import importPlugin from "eslint-plugin-import";
import jsxA11y from "eslint-plugin-jsx-a11y";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

const subsystems = ["batches", "control", "catalog", "reports"];

// Subsystems reach one another only through the other's public index.ts.
const subsystemZones = subsystems.flatMap((target) =>
  subsystems
    .filter((from) => from !== target)
    .map((from) => ({
      target: `./src/${target}`,
      from: `./src/${from}`,
      except: ["./index.ts"],
      message: `Import ${from} through src/${from}/index.ts only.`,
    })),
);

// The application's entry files see each subsystem through its public index.ts.
const entryZones = ["./src/App.tsx", "./src/main.tsx"].flatMap((target) =>
  subsystems.map((from) => ({
    target,
    from: `./src/${from}`,
    except: ["./index.ts"],
    message: `Import ${from} through src/${from}/index.ts only.`,
  })),
);

const layerZones = [
  {
    target: "./src/foundation",
    from: subsystems.map((name) => `./src/${name}`),
    message: "The foundation is used by the subsystems, never the reverse.",
  },
  ...subsystemZones,
  ...entryZones,
];

// The test kit serves tests only.
const testKitZone = {
  target: "./src",
  from: "./src/test",
  message: "Production code never imports the test kit in src/test.",
};

export default tseslint.config(
  { ignores: ["dist", "node_modules", "public"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: {
      ecmaVersion: 2022,
      globals: { ...globals.browser, ...globals.node },
    },
    plugins: {
      "react-hooks": reactHooks,
      "jsx-a11y": jsxA11y,
      import: importPlugin,
    },
    settings: {
      "import/resolver": { node: { extensions: [".ts", ".tsx", ".js"] } },
    },
    rules: {
      ...reactHooks.configs.recommended.rules,
      ...jsxA11y.flatConfigs.recommended.rules,
      "import/no-cycle": "error",
      "import/no-restricted-paths": ["error", { zones: layerZones }],
      "@typescript-eslint/consistent-type-imports": "error",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
    },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/**/*.test.{ts,tsx}", "src/test/**"],
    rules: {
      "import/no-restricted-paths": ["error", { zones: [...layerZones, testKitZone] }],
    },
  },
);
