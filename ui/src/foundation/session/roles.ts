/** The roles the server gives, compared as exact lower-case texts. */
export type Role = "operator" | "chief" | "ecologist" | "admin";

export type TabKey =
  | "dashboard"
  | "register"
  | "history"
  | "operations"
  | "reports"
  | "control"
  | "classhistory"
  | "fkko"
  | "recycling";

export interface TabInfo {
  key: TabKey;
  label: string;
}

function allows(...roles: Role[]): (role: string) => boolean {
  return (role) => (roles as string[]).includes(role);
}

export const canSeeDashboard = allows("chief", "ecologist", "admin");
export const canRegisterBatches = allows("operator");
export const canSeeBatches = allows("operator", "chief", "ecologist", "admin");
export const canRecordOperations = allows("chief");
export const canSeeReports = allows("chief", "ecologist", "admin");
export const canClassify = allows("ecologist");
export const canSeeClassificationLog = allows("ecologist");
export const canSeeFkkoCatalog = allows("chief", "ecologist", "admin");
export const canSeeRecyclingTechnologies = allows("chief", "ecologist", "admin");

/** Every tab in the order it is offered, with the predicate that grants it. */
export const TABS: readonly (TabInfo & { allowed: (role: string) => boolean })[] = [
  { key: "dashboard", label: "Обзор", allowed: canSeeDashboard },
  { key: "register", label: "Регистрация", allowed: canRegisterBatches },
  { key: "history", label: "Партии", allowed: canSeeBatches },
  { key: "operations", label: "Операции", allowed: canRecordOperations },
  { key: "reports", label: "Отчёты", allowed: canSeeReports },
  { key: "control", label: "Классификация", allowed: canClassify },
  { key: "classhistory", label: "Журнал классификации", allowed: canSeeClassificationLog },
  { key: "fkko", label: "Справочник ФККО", allowed: canSeeFkkoCatalog },
  { key: "recycling", label: "Технологии переработки", allowed: canSeeRecyclingTechnologies },
];

/** The tabs a role is offered, in order; a role that grants none still gets the batch list. */
export function tabsForRole(role: string): TabInfo[] {
  const tabs = TABS.filter((tab) => tab.allowed(role)).map(({ key, label }) => ({ key, label }));
  return tabs.length > 0 ? tabs : [{ key: "history", label: "Партии" }];
}
