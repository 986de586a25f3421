import { describe, expect, it } from "vitest";
import {
  canClassify,
  canRecordOperations,
  canRegisterBatches,
  canSeeBatches,
  canSeeClassificationLog,
  canSeeDashboard,
  canSeeFkkoCatalog,
  canSeeRecyclingTechnologies,
  canSeeReports,
  tabsForRole,
} from "./roles";

describe("tabsForRole", () => {
  it.each([
    ["operator", ["register", "history"]],
    ["chief", ["dashboard", "history", "operations", "reports", "fkko", "recycling"]],
    [
      "ecologist",
      ["dashboard", "history", "reports", "control", "classhistory", "fkko", "recycling"],
    ],
    ["admin", ["dashboard", "history", "reports", "fkko", "recycling"]],
    ["manager", ["history"]],
    ["", ["history"]],
    ["Chief", ["history"]],
  ])("offers %j the tabs %j", (role, keys) => {
    expect(tabsForRole(role).map((tab) => tab.key)).toEqual(keys);
  });

  it("labels every tab of the ecologist", () => {
    expect(tabsForRole("ecologist").map((tab) => tab.label)).toEqual([
      "Обзор",
      "Партии",
      "Отчёты",
      "Классификация",
      "Журнал классификации",
      "Справочник ФККО",
      "Технологии переработки",
    ]);
    expect(tabsForRole("operator")).toEqual([
      { key: "register", label: "Регистрация" },
      { key: "history", label: "Партии" },
    ]);
  });
});

describe("role predicates", () => {
  const predicates = {
    canSeeDashboard,
    canRegisterBatches,
    canSeeBatches,
    canRecordOperations,
    canSeeReports,
    canClassify,
    canSeeClassificationLog,
    canSeeFkkoCatalog,
    canSeeRecyclingTechnologies,
  };
  const roles = ["operator", "chief", "ecologist", "admin", "", "OPERATOR", " chief"];

  it.each([
    ["canSeeDashboard", ["chief", "ecologist", "admin"]],
    ["canRegisterBatches", ["operator"]],
    ["canSeeBatches", ["operator", "chief", "ecologist", "admin"]],
    ["canRecordOperations", ["chief"]],
    ["canSeeReports", ["chief", "ecologist", "admin"]],
    ["canClassify", ["ecologist"]],
    ["canSeeClassificationLog", ["ecologist"]],
    ["canSeeFkkoCatalog", ["chief", "ecologist", "admin"]],
    ["canSeeRecyclingTechnologies", ["chief", "ecologist", "admin"]],
  ] as const)("%s holds for exactly %j", (name, allowed) => {
    expect(roles.filter((role) => predicates[name](role))).toEqual(allowed);
  });
});
